#include "print/pdf.hpp"

#include <mutex>
#include <system_error>

#include "platform/apps.hpp"

namespace korvalen {

namespace fs = std::filesystem;

namespace {
// A file shorter than this is the browser's failure, not a calendar.
constexpr std::uintmax_t smallestPDF = 1000;
}  // namespace

std::vector<std::string> pdfArguments(const shell::Platform& platform, const fs::path& profile,
                                      const fs::path& part, const std::string& address) {
  std::vector<std::string> args{"--headless=new", "--disable-gpu", "--no-first-run",
                                "--no-pdf-header-footer"};
  // Chromium refuses to run as root without it.
  if (platform.privileged()) args.push_back("--no-sandbox");
  args.push_back("--user-data-dir=" + profile.string());
  args.push_back("--virtual-time-budget=4000");
  args.push_back("--print-to-pdf=" + part.string());
  args.push_back(address);
  return args;
}

Status makePDF(const shell::Platform& platform, const std::string& address, const fs::path& target,
               std::chrono::milliseconds limit) {
  const auto browser = platform.browserPath();
  if (!browser) return fail(ErrorCode::system, "no browser");
  fs::path part = target;
  part += ".part";
  const fs::path profile = shell::dataDir(platform) / "pdf";

  std::vector<std::string> argv{browser->string()};
  for (std::string& a : pdfArguments(platform, profile, part, address))
    argv.push_back(std::move(a));
  // The browser's profile is shared: a second export waits for the first instead of failing on
  // the profile's lock.
  static std::mutex oneAtATime;
  std::lock_guard lock(oneAtATime);
  const auto child = platform.start(argv);
  if (!child) return fail(ErrorCode::system, "browser not started");

  // The wait is bounded, and the browser is reaped either way.
  if (!child->wait(limit)) {
    child->kill();
    return fail(ErrorCode::system, "timeout");
  }

  std::error_code ec;
  const std::uintmax_t size = fs::file_size(part, ec);
  if (ec || size < smallestPDF) {
    fs::remove(part, ec);
    return fail(ErrorCode::system, "no pdf");
  }
  // Owner-only like every saved file; it then takes the place of the file that holds the name.
  fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  ec);
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    return fail(ErrorCode::system, "rename");
  }
  return {};
}

}  // namespace korvalen
