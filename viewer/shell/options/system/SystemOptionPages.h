// The four option pages of the category "System", registered in their order.
#pragma once

namespace quorvel {

class TAvailableOptionPagesList;

// Adds, in order: Folders, Files, File history, Configuration files.
void RegisterSystemOptionPages(TAvailableOptionPagesList& List);

}  // namespace quorvel
