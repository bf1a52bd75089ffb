/*
 * Picks the folder's access from two token flags, either one enough to restrict it.
 */
#include "installer/folder_access.h"

FolderAccess temporaryFolderAccess(const TokenRights& rights) {
  return rights.elevated || rights.administratorsEnabled ? FolderAccess::AdministratorsOnly
                                                         : FolderAccess::UserDefault;
}
