/*
 * Turns an absolute drive or UNC path into the extended-length form. The drive, or the server and
 * share, stay as written, with slashes in a share turned to backslashes. The rest is normalised
 * lexically, so no "." or ".." is left. Any other path comes back unchanged.
 */
#include "common/long_path.hpp"

#include <string_view>

namespace common {
namespace {

bool separator(wchar_t c) { return c == L'\\' || c == L'/'; }
// OR with 0x20 folds ASCII capitals to lower case, so "C" and "c" both pass.
bool drive_letter(wchar_t c) { return (c | 0x20) >= L'a' && (c | 0x20) <= L'z'; }

// The part after the drive or share, rooted: "\a\b" from "/a/./c/../b".
std::wstring normal_rest(std::wstring_view rest) {
  std::filesystem::path p{std::wstring(rest)};
  p = p.lexically_normal();
  p.make_preferred();
  std::wstring out = p.native();
  // The prefix built before this part ends without a separator, so the rest must begin with one.
  if (out.empty() || !separator(out.front())) out.insert(out.begin(), L'\\');
  return out;
}

}  // namespace

std::wstring extended_length_path(const std::filesystem::path& path) {
  const std::wstring w(path.native().begin(), path.native().end());
  if (w.size() >= 3 && drive_letter(w[0]) && w[1] == L':' && separator(w[2])) {
    return L"\\\\?\\" + w.substr(0, 2) + normal_rest(std::wstring_view(w).substr(2));
  }
  if (w.size() >= 3 && separator(w[0]) && separator(w[1])) {
    // "\\?\..." and "\\.\..." are already the system's own forms.
    if ((w[2] == L'?' || w[2] == L'.') && (w.size() == 3 || separator(w[3]))) return w;
    // \\server\share\rest: the server and share stay as written.
    std::size_t share_end = w.find_first_of(L"\\/", 2);
    // With no separator after the server, or a third separator at once (as in "\\\x"), there is no
    // server name, and the path comes back as it was.
    if (share_end == std::wstring::npos || share_end == 2) return w;
    share_end = w.find_first_of(L"\\/", share_end + 1);
    const std::wstring head = w.substr(2, share_end == std::wstring::npos ? std::wstring::npos : share_end - 2);
    std::wstring server_share = head;
    for (wchar_t& c : server_share)
      if (c == L'/') c = L'\\';
    // A bare share, such as "\\srv\share", becomes "\\?\UNC\srv\share" with nothing after it.
    if (share_end == std::wstring::npos) return L"\\\\?\\UNC\\" + server_share;
    return L"\\\\?\\UNC\\" + server_share + normal_rest(std::wstring_view(w).substr(share_end));
  }
  return w;
}

}  // namespace common
