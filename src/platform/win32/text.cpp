/*
 * Converts text between UTF-8 and UTF-16 by hand, and builds the strings handed to Windows:
 * command lines that CommandLineToArgvW splits back into the same arguments, the cmd.exe text that
 * removes a folder after a pause, and the autostart value. commandLine quotes each argument
 * through quoteArgument and joins them with single spaces.
 */
#include "platform/win32/text.hpp"

#include "core/utf8.hpp"

namespace korvalen::shell::win32 {

std::wstring wide(std::string_view s) {
  // Decoded by hand: the same result on every system, and no code page in the way.
  std::wstring out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    std::size_t len = decodeUtf8(s, i, cp);
    if (len == 0) {
      cp = 0xFFFD;  // a byte that is no UTF-8 stands for itself alone
      len = 1;
    }
    i += len;
    // Above the basic plane a pair of surrogates is written: U+1F600 less 0x10000 is 0xF600,
    // giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
  }
  return out;
}

std::string narrow(std::wstring_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The cast reads each unit as an unsigned 16-bit value.
    char32_t cp = static_cast<char16_t>(s[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size()) {
      const char32_t lo = static_cast<char16_t>(s[i + 1]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // The reverse of wide: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a surrogate without its pair
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::wstring quoteArgument(std::wstring_view arg) {
  // An empty argument is still quoted, as "", so that it stays one argument instead of vanishing
  // from the line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(arg);
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      // Backslashes are only counted here, because the next character decides whether they stay
      // single or are doubled.
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // 2n+1 backslashes and the quote: n backslashes and a literal quote.
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // Backslashes before the closing quote are doubled so that it stays a closing quote.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring commandLine(const std::vector<std::wstring>& argv) {
  std::wstring line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line.push_back(L' ');
    line += quoteArgument(argv[i]);
  }
  return line;
}

std::optional<std::wstring> removalCommand(std::wstring_view folder) {
  if (folder.empty()) return std::nullopt;
  for (wchar_t c : folder) {
    if (c < 32 || std::wstring_view(L"\"%!^&|<>").find(c) != std::wstring_view::npos)
      return std::nullopt;
  }
  // The & makes rmdir run after ping whatever ping's exit status.
  return L"ping -n 4 127.0.0.1 >nul & rmdir /s /q \"" + std::wstring(folder) + L"\"";
}

std::wstring autostartValue(std::wstring_view executable) {
  // The quotes keep a path with spaces as one program name.
  return L"\"" + std::wstring(executable) + L"\" --background";
}

}  // namespace korvalen::shell::win32
