// The dialog container of the demo over real recordings, with its dialogs for a look.
#include "tools/display-demo/AddSignalDemo.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "recording/files/EDFFilesList.h"
#include "viewer/display/dialogs/FrmAddScreenSignal.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"

namespace quorvel::demo {

namespace {

// The container that scripts the composition demo before the dialog is shown.
class TDemoGUIContainer final : public TQVEDFPanelXMLLayoutContainerGUI {
 public:
  bool Compose = false;
  // The add-signal dialog is confirmed a moment after it shows, as Enter would.
  bool Enter = false;

 protected:
  int ExecuteDialog(QDialog& Dialog) override {
    if (auto* Form = dynamic_cast<TFrmAddScreenSignal*>(&Dialog); Form != nullptr && Enter) {
      QTimer::singleShot(800, Form, [Form] { Form->BtnAddClick(); });
    }
    if (auto* Form = dynamic_cast<TFrmAddScreenSignal*>(&Dialog); Form != nullptr && Compose) {
      Form->SelectSignals({0});
      for (int I = 0; I < 3; ++I) Form->BtnCombiAddClick(false);
      Form->SelectSignals({1});
      Form->BtnCombiAddClick(true);
    }
    return TQVEDFPanelXMLLayoutContainerGUI::ExecuteDialog(Dialog);
  }
};

// The window owns the files list (declared first, freed last) and the container.
class TAddSignalDemoWindow final : public QWidget {
 public:
  TEDFFilesList Files;
  TDemoGUIContainer* Container = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> MakeAddSignalDemo(const std::vector<std::string>& Names, const std::string& Variant) {
  auto Window = std::make_unique<TAddSignalDemoWindow>();
  for (const std::string& Name : Names) {
    if (Window->Files.Add(Name, false, true, false) < 0) std::fprintf(stderr, "cannot open %s\n", Name.c_str());
  }
  if (Window->Files.Count() == 0) return nullptr;
  Window->resize(1600, 900);
  auto* Layout = new QVBoxLayout(Window.get());
  Layout->setContentsMargins(0, 0, 0, 0);
  Window->Container = new TDemoGUIContainer;
  Window->Container->SetParent(Window.get());
  Layout->addWidget(Window->Container);
  Window->Container->SetFilesList(&Window->Files);
  TDemoGUIContainer* C = Window->Container;
  const auto AddAll = [C] {
    const int32_t Count = C->FilesList()->Files(0)->SignalCount();
    for (int32_t S = 0; S < Count; ++S) C->AddSignal(0, "0:(" + std::to_string(S) + ")", -1, 0);
  };
  if (Variant == "added") {
    QTimer::singleShot(0, C, AddAll);
  } else if (Variant == "remove" || Variant == "filter" || Variant == "bars") {
    // The rows first, then the dialog of the variant over them.
    QTimer::singleShot(0, C, AddAll);
    QTimer::singleShot(300, C, [C, Variant] {
      if (Variant == "remove") {
        C->SetActiveSignalRow(0, 1);
        C->RemoveSignalsWithDialog(0);
      } else if (Variant == "filter") {
        C->EditSignalFilter(*C->GetCalibrationLinks(0)->GetItem(0));
      } else {
        C->ComposeAnnotations(*C->GetCalibrationLinks(0)->GetItem(0));
      }
    });
  } else if (Variant == "info") {
    QTimer::singleShot(300, C, [C] { C->ShowOpenFileInformation(); });
  } else if (Variant == "properties") {
    QTimer::singleShot(300, C, [C] { C->EditTimeWindowProperties(0); });
  } else {
    C->Compose = Variant == "compose";
    C->Enter = Variant == "enter";
    QTimer::singleShot(300, C, [C] { C->AddSignalsWithDialog(0); });
  }
  return Window;
}

}  // namespace quorvel::demo
