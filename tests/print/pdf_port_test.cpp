// The PDF calendar for real: the program on its port has Debian's chromium print the print page,
// and poppler reads back what came out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "calendar/arithmetic.hpp"
#include "calendar/texts.hpp"
#include "core/json.hpp"
#include "support/fake_platform.hpp"
#include "support/process.hpp"

namespace korvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Process;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr const char* chromium = "/usr/bin/chromium";

struct Reply {
  int status = 0;
  std::string body;
};

// A POST that waits as long as a PDF export may take (the program gives the browser 60 s); the
// shared test client gives up after 10 s.
Reply post(const std::string& path, const std::string& body, const std::string& token) {
  Reply reply;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return reply;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(47822);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{90, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return reply;
  }
  const std::string req =
      "POST " + path +
      " HTTP/1.1\r\nHost: 127.0.0.1:47822\r\nConnection: close\r\nX-Token: " + token +
      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  std::string all;
  if (send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
    char buf[65536];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) all.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  if (all.size() < 12) return reply;
  reply.status = std::atoi(all.substr(9, 3).c_str());
  if (const auto end = all.find("\r\n\r\n"); end != std::string::npos)
    reply.body = all.substr(end + 4);
  return reply;
}

// Standard output of a command line made of fixed words and quoted paths.
std::string output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
std::string quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// A grey image of the first page (binary PGM).
struct Grey {
  int width = 0, height = 0;
  std::string pixels;
  unsigned char at(int x, int y) const {
    return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
  }
};
Grey firstPage(const fs::path& pdf, const fs::path& dir, int dpi) {
  output("pdftoppm -gray -r " + std::to_string(dpi) + " -f 1 -l 1 " + quoted(pdf) + " " +
         quoted(dir / "page"));
  Grey g;
  const std::string data = readFile(dir / "page-1.pgm");
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> g.width >> g.height >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255) return {};
  g.pixels = data.substr(static_cast<std::size_t>(in.tellg()));
  if (g.pixels.size() < static_cast<std::size_t>(g.width) * g.height) return {};
  return g;
}

// The Hebrew year of today (a day off at midnight changes nothing: every test year is allowed).
std::int64_t thisHebrewYear() {
  const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return toHebrew(unixEpochDay + days.time_since_epoch().count()).year;
}

std::string withoutQuotes(std::string s) {
  std::erase(s, '"');
  return s;
}

struct PdfForReal : ::testing::Test {
  TempDir home;
  std::int64_t year = thisHebrewYear() + 1;
  std::string token;
  std::unique_ptr<Process> program;

  static void SetUpTestSuite() {
    // The port is shared with other test runs on this machine.
    ASSERT_TRUE(testing::waitForPort(false, 10min)) << "127.0.0.1:47822 stayed taken";
  }

  PdfForReal() {
    Json people = Json::array();
    auto person = [&](const char* id, const char* name, const char* kind, int day, int month) {
      people.push_back({{"id", id},
                        {"name", name},
                        {"kind", kind},
                        {"day", day},
                        {"month", month},
                        {"year", 5700},
                        {"note", ""},
                        {"adar", ""}});
    };
    person("00000000000000b1", "סבתא רחל", "yahrzeit", 10, 10);  // 10 Tevet
    person("00000000000000b2", "יעל", "birthday", 14, 1);        // 14 Nisan
    Json settings = {{"accepted", true}, {"days", {7, 1, 0}}, {"hour", 9}, {"people", people}};
    writeFile(home.path() / ".config" / "Korvalen" / "settings.json", settings.dump(2));
  }
  ~PdfForReal() override {
    program.reset();  // kills it
    EXPECT_TRUE(testing::waitForPort(false, 10s));
  }

  // Starts the program with this HOME and the given way of finding a browser.
  void start(std::map<std::string, std::string> browserEnv) {
    std::map<std::string, std::string> env{
        {"HOME", home.path().string()}, {"XDG_CONFIG_HOME", ""}, {"XDG_CACHE_HOME", ""}};
    env.merge(browserEnv);
    program =
        std::make_unique<Process>(std::vector<std::string>{KORVALEN_BINARY, "--background"}, env);
    ASSERT_TRUE(testing::waitForPort(true, 30s));
    const std::string page = testing::http("GET", "/").body;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, std::regex(R"re(var TOKEN = "([0-9a-f]{48})")re")));
    token = m[1];
  }

  Reply save(const char* format) {
    return post(std::string("/api/") + format,
                "{\"year\":" + std::to_string(year) +
                    ",\"kinds\":[\"yahrzeit\",\"birthday\",\"wedding\",\"other\"]}",
                token);
  }

  fs::path folder() const { return home.path() / "Documents" / "Korvalen"; }
  std::string baseName() const { return "לוח תאריכים " + withoutQuotes(gematria(year)); }
};

TEST_F(PdfForReal, ChromiumPrintsTheCalendarIntoNumberedFiles) {
  ASSERT_TRUE(fs::exists(chromium)) << "Debian's chromium is needed";
  ASSERT_NO_FATAL_FAILURE(start({{"KORVALEN_BROWSER", chromium}, {"PATH", "/usr/bin:/bin"}}));

  const std::vector<std::string> names{baseName() + ".pdf", baseName() + " (2).pdf",
                                       baseName() + " (3).pdf"};
  for (const std::string& name : names) {
    const Reply r = save("pdf");
    ASSERT_EQ(r.status, 200) << r.body;
    const Json j = Json::parse(r.body, nullptr, false);
    EXPECT_EQ(j.value("name", ""), name);
    const fs::path file = folder() / fs::path(std::u8string(name.begin(), name.end()));
    EXPECT_EQ(fs::path(j.value("path", "")), file);
    ASSERT_TRUE(fs::exists(file)) << name;
    EXPECT_EQ(readFile(file).substr(0, 5), "%PDF-");
  }
  for (const auto& entry : fs::directory_iterator(folder()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();

  const fs::path first = folder() / fs::path(std::u8string(names[0].begin(), names[0].end()));
  const std::string info = output("pdfinfo " + quoted(first));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) << info;
  EXPECT_GE(std::stoi(m[1]), 1);
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;

  const std::string text = output("pdftotext -enc UTF-8 " + quoted(first) + " -");
  for (const std::string& want :
       {"לוח התאריכים לשנת " + gematria(year), "טבת " + gematria(year), "ניסן " + gematria(year),
        std::string("סבתא רחל"), std::string("יעל"),
        std::string("מתחיל בערב שלפני התאריך הלועזי שבטבלה")})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("עוד אין תאריכים בלוח"), std::string::npos);

  // The table's dark header band keeps the same margin at both sides: the printer clips nothing
  // at the right edge.
  TempDir images;
  const Grey g = firstPage(first, images.path(), 300);
  ASSERT_GT(g.width, 0);
  int band = -1;
  for (int y = 0; y < g.height && band < 0; ++y) {
    int dark = 0;
    for (int x = 0; x < g.width; ++x) dark += g.at(x, y) < 100;
    if (dark > g.width / 2) band = y;
  }
  ASSERT_GE(band, 0) << "no header band";
  const int y = band + 40;  // below the rounded corners
  int left = 0, right = g.width - 1;
  while (left < g.width && g.at(left, y) >= 100) ++left;
  while (right > 0 && g.at(right, y) >= 100) --right;
  const int leftMargin = left, rightMargin = g.width - 1 - right;
  EXPECT_LE(std::abs(leftMargin - rightMargin), 1) << leftMargin << " / " << rightMargin;
  // 14 mm page margin at 300 dpi is 165 px.
  EXPECT_NEAR(leftMargin, 165, 8);
}

TEST_F(PdfForReal, WithoutABrowserThePdfFailsAndWordStillWorks) {
  ASSERT_NO_FATAL_FAILURE(start({{"KORVALEN_BROWSER", ""}, {"PATH", "/nonexistent"}}));
  const Reply pdf = save("pdf");
  EXPECT_EQ(pdf.status, 400);
  EXPECT_EQ(pdf.body, "לא הצלחנו ליצור PDF. אפשר להשתמש בכפתור ההדפסה ולבחור \"שמירה כ-PDF\".\n");
  const Reply docx = save("docx");
  ASSERT_EQ(docx.status, 200) << docx.body;
  EXPECT_EQ(Json::parse(docx.body, nullptr, false).value("name", ""), baseName() + ".docx");
  // The failed PDF left nothing behind.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{baseName() + ".docx"});
}

}  // namespace
}  // namespace korvalen
