// The installer's folders on Windows: the Windows folder and its Fonts folder, the system
// folders of both word sizes, the user's desktop and start-up folders, the Start-menu
// programs folder of all users, the program files folder and the temporary folder.
#pragma once

#include "platform/folders.h"

namespace installer::win {

InstallFolders windowsFolders();

}  // namespace installer::win
