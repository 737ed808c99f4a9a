#include "core/update_check.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/modules.h"
#include "support/local_http_server.h"
#include "support/qt_print.h"
#include "support/test_environment.h"
#include "support/without_module.h"

namespace lumetto {
namespace {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------------
// Version arithmetic

TEST(VersionTuple, ReadsDottedIntegersAndTurnsAnythingElseIntoZero) {
  const struct {
    const char* text;
    std::vector<long long> expected;
  } cases[] = {
      {"1.3.3", {1, 3, 3}},
      {" 1.3.10 \n", {1, 3, 10}},
      {"2", {2}},
      {"1.4.0-rc1", {0, 0, 0}},
      {"", {0, 0, 0}},
      {"1..2", {0, 0, 0}},
      {"v1.2", {0, 0, 0}},
      {"1.2.", {0, 0, 0}},
      {"+-1.2", {0, 0, 0}},
      // Too large for any real version: a feed must not win by overflowing.
      {"99999999999999999999.1", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(version_tuple(QString::fromUtf8(c.text)), c.expected) << '"' << c.text << '"';
  }
}

TEST(VersionTuple, ComparesNumericallyPieceByPiece) {
  const struct {
    const char* newer;
    const char* older;
  } cases[] = {
      {"1.3.10", "1.3.3"},                                           // 10 > 3, not text order
      {"1.4.0", "1.4"},                                              // a leading part is the smaller
      {"2.0", "1.99.99"},  {"10.0", "9.9"}, {"0.0.1", "1.4.0-rc1"},  // the unparsable one counts as 0.0.0
  };
  for (const auto& c : cases) {
    EXPECT_GT(version_tuple(c.newer), version_tuple(c.older)) << c.newer << " vs " << c.older;
    EXPECT_LT(version_tuple(c.older), version_tuple(c.newer)) << c.older << " vs " << c.newer;
  }
}

TEST(MajorOf, IsTheIntegerBeforeTheFirstDot) {
  const struct {
    const char* text;
    long long expected;
  } cases[] = {{"1.3.3", 1}, {"12", 12}, {"2.x", 2}, {"x.1", 0}, {"", 0}, {"1-beta.2", 0}};
  for (const auto& c : cases) EXPECT_EQ(major_of(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// ---------------------------------------------------------------------------------------------------
// Feed parsing

struct Expected {
  // The default arguments let a table row name just its leading fields: {} means no update at all
  // and {"1.3.4"} a free version without links. The error flag comes last, so a row expecting an
  // error spells out six empty texts before it.
  Expected(QString fv = {}, QString fd = {}, QString fn = {}, QString uv = {}, QString uu = {},
           QString un = {}, bool failed = false)
      : free_version(fv),
        free_download_url(fd),
        free_notes_url(fn),
        upgrade_version(uv),
        upgrade_url(uu),
        upgrade_notes_url(un),
        error(failed) {}
  // An empty version text stands for "nothing offered"; expect_result derives the two has_ checks
  // from it.
  QString free_version, free_download_url, free_notes_url;
  QString upgrade_version, upgrade_url, upgrade_notes_url;
  bool error;
};

void expect_result(const UpdateResult& got, const Expected& want, const std::string& label) {
  EXPECT_EQ(got.free_version, want.free_version) << label;
  EXPECT_EQ(got.free_download_url, want.free_download_url) << label;
  EXPECT_EQ(got.free_notes_url, want.free_notes_url) << label;
  EXPECT_EQ(got.upgrade_version, want.upgrade_version) << label;
  EXPECT_EQ(got.upgrade_url, want.upgrade_url) << label;
  EXPECT_EQ(got.upgrade_notes_url, want.upgrade_notes_url) << label;
  EXPECT_EQ(got.error, want.error) << label;
  // These two answers must agree with the version texts, so a result cannot carry a version and
  // deny having an update.
  EXPECT_EQ(got.has_free_update(), !want.free_version.isEmpty()) << label;
  EXPECT_EQ(got.has_upgrade(), !want.upgrade_version.isEmpty()) << label;
}

// For a program at 1.3.3, entry "1" supplies the free update 1.4.2 and entry "2" the upgrade
// 2.1.0. Entry "2" has both kinds of address, which shows that upgrade_url is preferred to
// download_url.
constexpr const char* TWO_MAJORS = R"({
  "schema": 2,
  "majors": {
    "1": {"version": "1.4.2", "download_url": "https://x.test/dl1", "release_notes_url": "https://x.test/n1"},
    "2": {"version": "2.1.0", "download_url": "https://x.test/dl2", "upgrade_url": "https://x.test/up2",
          "release_notes_url": "https://x.test/n2", "is_paid_upgrade": true}
  }
})";

TEST(ParseFeed, ReadsFreeUpdatesAndUpgradesFromEveryFeedShape) {
  const struct {
    const char* name;
    const char* feed;
    const char* running;
    Expected expected;
  } cases[] = {
      {"free update within the major; the higher major is read too",
       TWO_MAJORS,
       "1.3.3",
       {"1.4.2", "https://x.test/dl1", "https://x.test/n1", "2.1.0", "https://x.test/up2",
        "https://x.test/n2"}},
      {"running the newest 1.x: only the upgrade",
       TWO_MAJORS,
       "1.4.2",
       {"", "", "", "2.1.0", "https://x.test/up2", "https://x.test/n2"}},
      {"running the newest major: nothing", TWO_MAJORS, "2.1.0", {}},
      {"running newer than the feed: nothing", TWO_MAJORS, "2.2", {}},
      {"upgrade without upgrade_url falls back to download_url",
       R"({"majors": {"2": {"version": "2.0.0", "download_url": "https://x.test/dl"}}})",
       "1.3.3",
       {"", "", "", "2.0.0", "https://x.test/dl", ""}},
      {"upgrade with an empty upgrade_url falls back to download_url",
       R"({"majors": {"2": {"version": "2.0.0", "upgrade_url": "", "download_url": "https://x.test/dl"}}})",
       "1.3.3",
       {"", "", "", "2.0.0", "https://x.test/dl", ""}},
      {"higher major without version is named by its key",
       R"({"majors": {"1": {"version": "1.3.3"}, "3": {"upgrade_url": "https://x.test/up3"}}})",
       "1.3.3",
       {"", "", "", "3", "https://x.test/up3", ""}},
      {"the greatest higher major wins, compared as numbers",
       R"({"majors": {"2": {"version": "2.5"}, "10": {"version": "10.1"}, "9": {"version": "9.0"}}})",
       "1.3.3",
       {"", "", "", "10.1", "", ""}},
      {"keys that are not all digits are ignored",
       R"({"majors": {"1": {"version": "1.3.3"}, "beta": {"version": "9.0"}, "2b": {"version": "2.0"},
                      "-5": {"version": "5.0"}, "": {"version": "7.0"}}})",
       "1.3.3",
       {}},
      {"a pre-release version never counts as newer",
       R"({"majors": {"1": {"version": "1.4.0-rc1", "download_url": "https://x.test/rc"}}})",
       "1.3.3",
       {}},
      {"the running major missing from majors: no free update",
       R"({"majors": {"0": {"version": "0.9"}}})",
       "1.3.3",
       {}},
      {"flat form: 1.3.10 is newer than 1.3.3",
       R"({"version": "1.3.10", "download_url": "https://x.test/dl", "release_notes_url": "https://x.test/n"})",
       "1.3.3",
       {"1.3.10", "https://x.test/dl", "https://x.test/n"}},
      {"flat form: a pre-release is never offered", R"({"version": "1.4.0-rc1"})", "1.3.3", {}},
      {"flat form: same version is not an update", R"({"version": "1.3.3"})", "1.3.3", {}},
      {"flat form used when majors is empty", R"({"majors": {}, "version": "1.3.4"})", "1.3.3", {"1.3.4"}},
      {"flat form used when majors is not an object",
       R"({"majors": ["1"], "version": "1.3.4"})",
       "1.3.3",
       {"1.3.4"}},
      {"flat keys ignored when majors has entries",
       R"({"majors": {"1": {"version": "1.3.3"}}, "version": "9.9"})",
       "1.3.3",
       {}},
      {"a valid feed without any version", R"({"schema": 1})", "1.3.3", {}},
      {"values of the wrong type count as missing",
       R"({"majors": {"1": {"version": 2, "download_url": ["x"]}, "2": "2.0.0", "3": {"version": null}}})",
       "1.3.3",
       {"", "", "", "3", "", ""}},
      {"not an object: error", R"(["1.4.2"])", "1.3.3", {"", "", "", "", "", "", true}},
      {"a bare string: error", R"("1.4.2")", "1.3.3", {"", "", "", "", "", "", true}},
  };
  for (const auto& c : cases) {
    const json document = json::parse(c.feed);
    expect_result(parse_feed(document, QString::fromUtf8(c.running)), c.expected, c.name);
  }
}

// ---------------------------------------------------------------------------------------------------
// Links from the feed

TEST(FeedLink, OnlyWebAddressesFromTheFeedAreOpened) {
  const QString fallback = QStringLiteral("https://fallback.test/page");
  const struct {
    const char* link;
    const char* expected;  // nullptr: the fallback
  } cases[] = {
      {"https://x.test/download", "https://x.test/download"},
      {"http://x.test/a?b=c#d", "http://x.test/a?b=c#d"},
      {"  https://x.test/padded \n", "https://x.test/padded"},
      {"", nullptr},
      {"javascript:alert(1)", nullptr},
      {"file:///etc/passwd", nullptr},
      {"ftp://x.test/file", nullptr},
      {"https://", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"x.test/download", nullptr},
      {"smb://host/share", nullptr},
  };
  for (const auto& c : cases) {
    const QString want = c.expected ? QString::fromUtf8(c.expected) : fallback;
    EXPECT_EQ(feed_link_or(QString::fromUtf8(c.link), fallback), want) << '"' << c.link << '"';
  }
}

// ---------------------------------------------------------------------------------------------------
// The worker against a real local HTTP server and real files

using testing::LocalHttpServer;

// Results are collected in a list so that a missing or a repeated signal shows up in its size. The
// finished flag tells a worker that ended from one that was still running when the wait ran out.
struct CheckOutcome {
  std::vector<UpdateResult> results;
  bool finished = false;
};

// Runs one worker to its end while this thread keeps serving the local server.
CheckOutcome run_check(const QString& url, int timeout_ms = UPDATE_REQUEST_TIMEOUT_MS,
                       const QString& running = QStringLiteral("1.3.3")) {
  // Declared before the worker and so destroyed after it, because the connected lambda holds a
  // reference to it.
  CheckOutcome outcome;
  UpdateWorker worker(url, running, nullptr, timeout_ms);
  // The worker object belongs to the thread that created it, this one. With it as the context, the
  // lambda runs here from the event loop, so the list needs no lock.
  QObject::connect(&worker, &UpdateWorker::result_ready, &worker,
                   [&](const UpdateResult& result) { outcome.results.push_back(result); });
  worker.start();
  // Far beyond any time-out used here: reaching it means the worker hung.
  QElapsedTimer clock;
  clock.start();
  // A plain wait would block the thread that serves the local server, and the request could then
  // end just by its time-out. Processing events in short slices lets both sides move on.
  while (!worker.isFinished() && clock.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Returns true at once for a finished thread. For a hung one it gives up after a second and
  // leaves false for the caller's ASSERT.
  outcome.finished = worker.wait(1000);
  QCoreApplication::processEvents();  // deliver the queued result
  return outcome;
}

// The version is newer than the 1.3.3 that run_check assumes by default, so a successful read
// yields a non-empty version and cannot be confused with "no update".
constexpr const char* GOOD_FEED =
    R"({"majors": {"1": {"version": "1.4.2", "download_url": "https://x.test/dl"}}})";

TEST(UpdateWorker, FetchesAndParsesAFeedOverHttp) {
  LocalHttpServer server(LocalHttpServer::reply(200, GOOD_FEED));
  const CheckOutcome outcome = run_check(server.url());
  ASSERT_TRUE(outcome.finished);
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_FALSE(outcome.results[0].error);
  EXPECT_EQ(outcome.results[0].free_version, QStringLiteral("1.4.2"));
  EXPECT_EQ(outcome.results[0].free_download_url, QStringLiteral("https://x.test/dl"));
  // One request in all: a successful fetch is not repeated.
  EXPECT_EQ(server.requests(), 1);
}

// The request is the network module's; without it a web feed is one error result, and no request is made.
TEST(UpdateWorker, WithoutTheNetworkModuleAWebFeedIsAnErrorAndNothingIsAsked) {
  LocalHttpServer server(LocalHttpServer::reply(200, GOOD_FEED));
  const testing::WithoutModule without(modules::network, modules::fetch_http_entry);
  const CheckOutcome outcome = run_check(server.url());
  ASSERT_TRUE(outcome.finished);
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_TRUE(outcome.results[0].error);
  EXPECT_EQ(server.requests(), 0);
}

TEST(UpdateWorker, EveryHttpFailureEndsInOneErrorResultWithoutHanging) {
  // Well-formed JSON with a newer version in it, so nothing but its size of over 2 MiB can turn it
  // into an error.
  const QByteArray oversized =
      QByteArray(R"({"version": "1.4.2", "padding": ")") + QByteArray(2 * 1024 * 1024, 'x') + "\"}";
  const struct {
    const char* name;
    LocalHttpServer::Responder respond;
  } cases[] = {
      {"404 with a feed-shaped body", LocalHttpServer::reply(404, GOOD_FEED)},
      {"500", LocalHttpServer::reply(500, "oops")},
      {"malformed JSON", LocalHttpServer::reply(200, R"({"version": "1.4.2",)")},
      {"JSON that is not an object", LocalHttpServer::reply(200, R"(["1.4.2"])")},
      {"empty body", LocalHttpServer::reply(200, "")},
      {"a valid feed larger than 1 MiB", LocalHttpServer::reply(200, oversized)},
      {"a server that never answers", [](QTcpSocket*) {}},
      {"a server that trickles one byte at a time",
       [](QTcpSocket* socket) {
         // The promised length is 100000 bytes, but one arrives every 20 ms, so the body would
         // take over half an hour. Data keeps coming, so a time-out that restarts on activity
         // would not end this; the deadline has to cover the whole request.
         socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
         // The socket owns the timer, so the dripping ends when the socket is destroyed.
         auto* drip = new QTimer(socket);
         QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
         drip->start(20);
       }},
      {"a server that hangs up", [](QTcpSocket* socket) { socket->abort(); }},
  };
  for (const auto& c : cases) {
    // A new server for each row keeps connections left over from a silent or dripping one out of
    // the next case.
    LocalHttpServer server(c.respond);
    // A short deadline keeps the test quick; the real one is the same code with 5 s.
    const CheckOutcome outcome = run_check(server.url(), 400);
    ASSERT_TRUE(outcome.finished) << c.name;
    ASSERT_EQ(outcome.results.size(), 1u) << c.name;
    // Comparing the full result also requires the other fields to be empty, so the feed inside the
    // 404 reply must not leak a version next to the error.
    expect_result(outcome.results[0], {"", "", "", "", "", "", true}, c.name);
  }
}

TEST(UpdateWorker, UnreachableServerIsAnError) {
  quint16 port = 0;
  {
    QTcpServer probe;
    // Port 0 lets the system choose a free port, which avoids a fixed number that might be in use
    // on the machine.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }  // closed again: nothing listens there now
  const CheckOutcome outcome = run_check(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(port));
  ASSERT_TRUE(outcome.finished);
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_TRUE(outcome.results[0].error);
}

TEST(UpdateWorker, ReadsLocalFeedsGivenAsFileAddressesOrPaths) {
  const auto dir = testing::make_temp_dir("feed");
  const auto feed = dir / "latest.json";
  testing::write_file(feed, GOOD_FEED);
  const QString path = QDir::fromNativeSeparators(QString::fromStdString(feed.string()));
  for (const QString& address : {QStringLiteral("file://") + path, path}) {
    const CheckOutcome outcome = run_check(address);
    ASSERT_TRUE(outcome.finished) << address.toStdString();
    ASSERT_EQ(outcome.results.size(), 1u) << address.toStdString();
    EXPECT_FALSE(outcome.results[0].error) << address.toStdString();
    EXPECT_EQ(outcome.results[0].free_version, QStringLiteral("1.4.2")) << address.toStdString();
  }
}

// Local files pass through the same kind of checks as downloads. The big file exceeds 1 MiB by 31
// bytes and is otherwise a valid feed. The deep one has 800000 bytes, which stays below 1 MiB, so
// its nesting must be what gets it refused.
TEST(UpdateWorker, BadLocalFeedsAreErrors) {
  const auto dir = testing::make_temp_dir("badfeed");
  testing::write_file(dir / "big.json",
                      R"({"version": "1.4.2", "pad": ")" + std::string(1024 * 1024, ' ') + "\"}");
  // Deep nesting within the size cap must neither overflow the stack nor count as a feed.
  testing::write_file(dir / "deep.json", std::string(400000, '[') + std::string(400000, ']'));
  testing::write_file(dir / "text.json", "not json at all");
  // The first name is deliberately not written above, so it covers a file that cannot be opened.
  const char* names[] = {"missing.json", "big.json", "deep.json", "text.json"};
  for (const char* name : names) {
    const QString path = QString::fromStdString((dir / name).string());
    const CheckOutcome outcome = run_check(path);
    ASSERT_TRUE(outcome.finished) << name;
    ASSERT_EQ(outcome.results.size(), 1u) << name;
    EXPECT_TRUE(outcome.results[0].error) << name;
  }
}

TEST(UpdateWorker, DestroyingARunningWorkerCancelsItPromptly) {
  LocalHttpServer server([](QTcpSocket*) {});  // never answers
  QElapsedTimer clock;
  clock.start();
  {
    // The deadline of 60 s is twice the limit checked at the end, so a destructor that waited for
    // it would fail the test.
    UpdateWorker worker(server.url(), QStringLiteral("1.3.3"), nullptr, 60000);
    worker.start();
    // Waits until the request has arrived, so that the worker is destroyed in the middle of it and
    // not before it began. While the destructor runs, this thread processes no events here, so the
    // worker must stop without help from the server.
    while (server.requests() == 0 && clock.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server.requests(), 1);
  }  // the destructor must stop the request, not wait out the deadline or abort the process
  // The clock also covers the wait for the request, which may take up to 10 s, so at least 20 s
  // remain for the destructor on a slow machine.
  EXPECT_LT(clock.elapsed(), 30000);
}

}  // namespace
}  // namespace lumetto
