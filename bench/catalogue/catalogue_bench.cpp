// The search store with a history of 5,000 entries and the detail reply of
// a 2,000-chapter comic, each measured beside the same work done directly:
//
//   RecordSearch/Store     SearchManager::pushHistoryKey of a new text
//   RecordSearch/Direct    the statements it runs, through the SQLite C API on
//                          the same file: the largest orderIndex, the entry of
//                          that text, the insert and the key counter in one
//                          transaction (prepared once, as a careful caller would)
//   ListHistory/Store      queryAllSearchHistoryKeys (every entry, newest first)
//   ListHistory/Direct     the same SELECT, rows read into plain structs
//   ParseDetail/SummaryItem  parseSummaryData of the reply (records included)
//   ParseDetail/JsonOnly     nlohmann::json parsing the same bytes
//   ParseDetail/OrderedJsonOnly  the same into the ordered JSON type the client uses
//
// Goals: recording under 1 ms, listing under 10 ms.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "catalogue/detail/SummaryItem.h"
#include "catalogue/search/SearchManager.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"

namespace {

// Doubles as the highest seeded orderIndex: the seeds take 1 to 5000, and trimHistory deletes
// whatever lies above it. Seeding and trimming must keep to this one number.
constexpr int kHistorySize = 5000;
constexpr int kChapterCount = 2000;

// Builds the seeded store once, on the first call, and hands the same manager to every later
// caller. The benchmarks call it ahead of their loops, so the seeding is not timed.
std::shared_ptr<SearchManager> filledSearch() {
  static std::shared_ptr<SearchManager> search = [] {
    std::string home = (std::filesystem::temp_directory_path() / "kl-bench-search-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so it needs the string's own writable buffer, and
    // home holds the real directory name afterwards.
    if (!mkdtemp(home.data())) std::abort();
    (void)Sandbox::setHome(home);
    NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
    NSRunLoop::main().bindToCurrentThread();
    auto manager = SearchManager::sharedManager();
    auto context = manager->mainThreadMOC();
    if (!context) std::abort();
    for (int i = 0; i < kHistorySize; ++i) {
      auto item = ManagedEntity::insert<SearchHistoryKeyItem>(context);
      item.setText("关键词" + std::to_string(i));
      item.setCreateTime(NSDate(1.0e9 + i));
      // Counts from 1, so the last seed has 5000 and the first recording after it gets 5001.
      item.setOrderIndex(i + 1);
    }
    // One save covers all the entries. It has to happen before any benchmark runs, because
    // DirectStore and trimHistory read the file through connections of their own and see only
    // committed rows.
    if (!context->save().ok()) std::abort();
    return manager;
  }();
  return search;
}

std::string storePath() { return NSFileManager::join(NSStringAdditions::cachePath(), SearchStoreFileName); }

// Takes the history back to its 5,000 entries after a run of recordings, so
// that every run (and the listing) sees the same history.
void trimHistory() {
  sqlite3* db = nullptr;
  if (sqlite3_open(storePath().c_str(), &db) != SQLITE_OK) std::abort();
  sqlite3_busy_timeout(db, 30000);
  // With seeds at 1 to 5000, this removes 5001 and up, which is what a run of recordings adds. The
  // next run can then use the same texts again and still find them new.
  const std::string sql = "DELETE FROM SearchHistoryKeyItem WHERE orderIndex > " + std::to_string(kHistorySize);
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  // Each run starts from an empty journal, so no run pays another's checkpoint.
  (void)sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Recordings per run: few enough that the history stays near 5,000.
constexpr int kRecordings = 1000;

// Each iteration records a text not yet in the history, as the number rises by one. The trim comes
// after the loop, where the timing has already stopped.
void BM_RecordSearch_Store(benchmark::State& state) {
  auto search = filledSearch();
  int i = 0;
  for (auto _ : state) search->pushHistoryKey("新词" + std::to_string(i++));
  trimHistory();
}
// The fixed count bounds the growth: a run takes the history from 5,000 to 6,000 entries at most.
// Left to choose its own count, the library could run far more iterations against an ever larger
// table.
BENCHMARK(BM_RecordSearch_Store)->Iterations(kRecordings)->Unit(benchmark::kMicrosecond);

// Holds one connection and its prepared statements for the whole benchmark, so opening the file
// and compiling the SQL stay out of the timed loops. The tables must already exist, since
// preparing against a file without them fails and aborts; callers therefore run filledSearch
// first.
class DirectStore {
 public:
  DirectStore() {
    if (sqlite3_open(storePath().c_str(), &db_) != SQLITE_OK) std::abort();
    sqlite3_busy_timeout(db_, 30000);
    // WAL mode is stored in the database file, but synchronous belongs to the connection and must
    // be set on each one. Without it the commits here could sync more often than the store's, and
    // the comparison would be skewed.
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");  // as the store opens it
    prepare(&maxOrder_, "SELECT Z_PK, text, createTime, orderIndex FROM SearchHistoryKeyItem "
                        "ORDER BY orderIndex DESC LIMIT 1");
    prepare(&byText_, "SELECT Z_PK, text, createTime, orderIndex FROM SearchHistoryKeyItem WHERE text = ?1 "
                      "ORDER BY createTime DESC LIMIT 1");
    prepare(&insert_, "INSERT INTO SearchHistoryKeyItem (Z_PK, text, createTime, orderIndex) VALUES (?1, ?2, ?3, ?4)");
    prepare(&counter_, "UPDATE Z_PRIMARYKEY SET Z_MAX = Z_MAX + 1 WHERE Z_ENTITYNAME = 'SearchHistoryKeyItem' "
                       "RETURNING Z_MAX");
    prepare(&list_, "SELECT Z_PK, text, createTime, orderIndex FROM SearchHistoryKeyItem ORDER BY orderIndex DESC");
  }
  // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while any is left
  // unfinalized.
  ~DirectStore() {
    for (sqlite3_stmt* statement : {maxOrder_, byText_, insert_, counter_, list_}) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }

  // Looks up the next position and any entry of the same text, then inserts only if there is none.
  // For a text already present the transaction commits with nothing written.
  void record(const std::string& text, double now) {
    sqlite3_reset(maxOrder_);
    // Column 3 is orderIndex, counting from 0. A largest value of 5000 gives 5001; an empty table
    // gives no row, so 0 + 1 = 1.
    const std::int64_t next = (sqlite3_step(maxOrder_) == SQLITE_ROW ? sqlite3_column_int64(maxOrder_, 3) : 0) + 1;
    // A statement that has returned a row must be reset before it is bound again, or the bind
    // fails with SQLITE_MISUSE.
    sqlite3_reset(byText_);
    // The length is in bytes, not characters: "直接0" is 3 + 3 + 1 = 7. SQLITE_TRANSIENT makes
    // SQLite take its own copy.
    sqlite3_bind_text(byText_, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    const bool exists = sqlite3_step(byText_) == SQLITE_ROW;
    // IMMEDIATE takes the write lock here instead of at the first write, so waiting for another
    // writer happens at this line, under the busy timeout.
    exec("BEGIN IMMEDIATE");
    if (!exists) {
      sqlite3_reset(counter_);
      if (sqlite3_step(counter_) != SQLITE_ROW) std::abort();
      // RETURNING yields the value after the update: a counter going from 5000 to 5001 gives the
      // key 1005001.
      const std::int64_t key = sqlite3_column_int64(counter_, 0) + 1000000;
      // The UPDATE has returned its row but is still in progress. Unless it is reset, the COMMIT
      // below fails, because a write statement is pending.
      sqlite3_reset(counter_);
      sqlite3_reset(insert_);
      sqlite3_bind_int64(insert_, 1, key);
      sqlite3_bind_text(insert_, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(insert_, 3, now);
      sqlite3_bind_int64(insert_, 4, next);
      if (sqlite3_step(insert_) != SQLITE_DONE) std::abort();
    }
    exec("COMMIT");
  }

  struct Row {
    std::int64_t key;
    std::string text;
    double createTime;
    std::int64_t orderIndex;
  };
  // Steps through the whole table and copies each row out, so the result stays valid after the
  // statement moves on.
  std::vector<Row> list() {
    std::vector<Row> rows;
    sqlite3_reset(list_);
    while (sqlite3_step(list_) == SQLITE_ROW) {
      // SQLite owns this text and may free it at the next step, hence the copy into Row. A NULL
      // column comes back as a null pointer and is stored as an empty string.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(list_, 1));
      rows.push_back(Row{sqlite3_column_int64(list_, 0), text ? text : "", sqlite3_column_double(list_, 2),
                         sqlite3_column_int64(list_, 3)});
    }
    return rows;
  }

 private:
  void prepare(sqlite3_stmt** statement, const char* sql) {
    // The -1 makes SQLite read the SQL up to its terminating zero.
    if (sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db_));
      std::abort();
    }
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* maxOrder_ = nullptr;
  sqlite3_stmt* byText_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* counter_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
};

// filledSearch is called only for its effect: it creates and fills the file that DirectStore then
// opens.
void BM_RecordSearch_Direct(benchmark::State& state) {
  (void)filledSearch();
  DirectStore direct;
  int i = 0;
  for (auto _ : state) direct.record("直接" + std::to_string(i++), 1.5e9);
  trimHistory();
}
BENCHMARK(BM_RecordSearch_Direct)->Iterations(kRecordings)->Unit(benchmark::kMicrosecond);

void BM_ListHistory_Store(benchmark::State& state) {
  auto search = filledSearch();
  std::size_t count = 0;
  for (auto _ : state) {
    auto items = search->queryAllSearchHistoryKeys();
    // Keeps the size seen by the last iteration, with 0 for a null list. It is reported as
    // "entries", so a run that listed the wrong history shows up in the output.
    count = items ? items->size() : 0;
    benchmark::DoNotOptimize(items);
  }
  state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_ListHistory_Store)->Unit(benchmark::kMillisecond);

void BM_ListHistory_Direct(benchmark::State& state) {
  (void)filledSearch();
  DirectStore direct;
  std::size_t count = 0;
  for (auto _ : state) {
    // The rows are freed at the end of each iteration, so their release is part of the measured
    // time, as it is for the items in the store's version.
    auto rows = direct.list();
    count = rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_ListHistory_Direct)->Unit(benchmark::kMillisecond);

// Builds the reply text on first use and returns a reference to that one string, so all the
// parsing benchmarks work on identical bytes.
const std::string& bigReply() {
  static const std::string reply = [] {
    Json chapters = Json::array();
    for (int i = 0; i < kChapterCount; ++i) {
      // The ids run from 3000000 to 3001999. The history entry below names 3000100, which is i =
      // 100 and so chapter 101.
      const std::string id = std::to_string(3000000 + i);
      chapters.push_back({{"chapter_id", id},
                          {"chapter_name_q", "第" + std::to_string(i + 1) + "话 &amp; 番外"},
                          {"path", "/comic/3000/" + id},
                          {"JsonUrl", "http://127.0.0.1:8080/comic/desc/3000/" + id + ".json"},
                          {"cover", "http://127.0.0.1:8080/images/cover/3000.jpg"}});
    }
    // A braced list whose members are all pairs starting with a string becomes a JSON object,
    // otherwise an array. The doubled braces around a single pair, as in chapter_data, are what
    // make it an object with one key.
    Json body = {{"comment_num", 120},
                 {"add_book_sta", 1},
                 {"comic",
                  {{"comic_id", "3000"}, {"name", "长篇&amp;连载"}, {"kolu_nickname", "作者"}, {"kolu_user_id", "93000"},
                   {"description", std::string(2000, 'x')}, {"cover", "http://x/c.jpg"}, {"is_end", "连载中"}}},
                 {"extra",
                  {{"ticket_red_num", 10}, {"ticket_black_num", 1}, {"monthly_ticket", "3"}, {"urge_ticket", "4"},
                   {"click_num", 9999}}},
                 {"chapter_data", {{"chapter_name", chapters}}},
                 {"history", {{"chapter_id", "3000100"}, {"chapter_name", "第101话"}, {"currentpage", 3}}}};
    return body.dump();
  }();
  return reply;
}

void BM_ParseDetail_SummaryItem(benchmark::State& state) {
  const Data bytes(bigReply().begin(), bigReply().end());
  for (auto _ : state) {
    // A new item for each iteration keeps one parse from building on the last; its construction
    // and destruction are timed too.
    SummaryItem item;
    item.parseSummaryData(bytes);
    benchmark::DoNotOptimize(item.chaptersArray().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseDetail_SummaryItem)->Unit(benchmark::kMillisecond);

void BM_ParseDetail_JsonOnly(benchmark::State& state) {
  const Data bytes(bigReply().begin(), bigReply().end());
  for (auto _ : state) {
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    // The last two arguments mean no callback and no exceptions: malformed input would give a
    // discarded value instead of throwing.
    auto json = nlohmann::json::parse(begin, begin + bytes.size(), nullptr, false);
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseDetail_JsonOnly)->Unit(benchmark::kMillisecond);

// The same with the insertion-ordered JSON type the client reads replies into.
void BM_ParseDetail_OrderedJsonOnly(benchmark::State& state) {
  const Data bytes(bigReply().begin(), bigReply().end());
  for (auto _ : state) {
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    auto json = Json::parse(begin, begin + bytes.size(), nullptr, false);
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseDetail_OrderedJsonOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
