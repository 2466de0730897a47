#include "common/reparse.hpp"

#include <windows.h>

namespace common {

bool is_link_tag(unsigned long reparse_tag) {
  return reparse_tag == IO_REPARSE_TAG_SYMLINK || reparse_tag == IO_REPARSE_TAG_MOUNT_POINT;
}

}  // namespace common
