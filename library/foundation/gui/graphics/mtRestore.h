// Restorers: objects that save the state of a pen, brush or font, or the screen cursor,
// and put it back when they end, also when an exception leaves the scope. Hold one as a
// local (TmtPenRestore Saved(Canvas.Pen());) or share it through an ImtRestore handle,
// which restores when its last copy goes.
#pragma once

#include <memory>

#include "foundation/gui/graphics/Cursors.h"
#include "foundation/gui/graphics/Graphics.h"

namespace quorvel {

// What every restorer is; the handle keeps it alive.
class IRestore {
 public:
  virtual ~IRestore() = default;
};
using ImtRestore = std::shared_ptr<IRestore>;

// Saves a graphics object (not owned: it must outlive the restorer) into a copy that the
// restorer owns, and assigns the copy back to it at the end.
class TmtRestore : public IRestore {
 public:
  // Saved takes the target's state now; it must be of the target's class.
  TmtRestore(std::unique_ptr<TGraphicsObject> Saved, TGraphicsObject& Target);
  // The same with a new object of the target's own class.
  explicit TmtRestore(TGraphicsObject& Target);
  ~TmtRestore() override;
  TmtRestore(const TmtRestore&) = delete;
  TmtRestore& operator=(const TmtRestore&) = delete;

 private:
  std::unique_ptr<TGraphicsObject> FSaved;
  TGraphicsObject* FTarget;
};

class TmtFontRestore final : public TmtRestore {
 public:
  explicit TmtFontRestore(TFont& Font) : TmtRestore(std::make_unique<TFont>(), Font) {}
};

class TmtPenRestore final : public TmtRestore {
 public:
  explicit TmtPenRestore(TPen& Pen) : TmtRestore(std::make_unique<TPen>(), Pen) {}
};

class TmtBrushRestore final : public TmtRestore {
 public:
  explicit TmtBrushRestore(TBrush& Brush) : TmtRestore(std::make_unique<TBrush>(), Brush) {}
};

// Remembers the screen cursor and sets it back at the end.
class TmtCursorRestore final : public IRestore {
 public:
  TmtCursorRestore() : FSaved(ScreenCursor()) {}
  ~TmtCursorRestore() override;
  TmtCursorRestore(const TmtCursorRestore&) = delete;
  TmtCursorRestore& operator=(const TmtCursorRestore&) = delete;

 private:
  TCursor FSaved;
};

// Shared handles, for code that passes the restorer on.
inline ImtRestore SaveFont(TFont& Font) { return std::make_shared<TmtFontRestore>(Font); }
inline ImtRestore SavePen(TPen& Pen) { return std::make_shared<TmtPenRestore>(Pen); }
inline ImtRestore SaveBrush(TBrush& Brush) { return std::make_shared<TmtBrushRestore>(Brush); }
inline ImtRestore SaveScreenCursor() { return std::make_shared<TmtCursorRestore>(); }

}  // namespace quorvel
