// Reads the JSON output of benchmark programs and prints one table of their goals: each
// goal, its figure and limit, and whether it holds. A benchmark that reported an error
// instead of its figures is listed as not measured. Exits 1 when any goal falls short or
// was not measured.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Row {
  QString Program, Benchmark, What, Figure, Limit, Verdict;
};

// From 100 up no decimals are shown, below that three significant digits: 1234.6 gives "1235",
// 0.12345 gives "0.123".
QString Number(double v) {
  return std::abs(v) >= 100 ? QString::number(v, 'f', 0) : QString::number(v, 'g', 3);
}

}  // namespace

// One pass over the files collects rows and clears `allHold` on any failure; the table is printed
// afterwards, because column widths depend on every row.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<Row> rows;
  bool allHold = true;
  for (const QString& path : app.arguments().mid(1)) {
    QFile file(path);
    const QString program = QFileInfo(path).completeBaseName();
    if (!file.open(QIODevice::ReadOnly)) {
      rows.push_back({program, "", "", "", "", "not measured: no output"});
      allHold = false;
      continue;
    }
    // Text that is not valid JSON gives an empty document, so it ends up in the "no benchmark ran"
    // case below.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    const QJsonArray benchmarks = doc.object().value("benchmarks").toArray();
    if (benchmarks.isEmpty()) {
      rows.push_back({program, "", "", "", "", "not measured: no benchmark ran"});
      allHold = false;
    }
    for (const QJsonValue& value : benchmarks) {
      const QJsonObject b = value.toObject();
      const QString name = b.value("name").toString();
      // A failed benchmark gets a single row, and any counters it has are not read.
      if (b.value("error_occurred").toBool()) {
        rows.push_back({program, name, "", "", "", "not measured: " + b.value("error_message").toString()});
        allHold = false;
        continue;
      }
      for (auto it = b.begin(); it != b.end(); ++it) {
        if (!it.key().startsWith("goal ")) continue;
        // Dropping the five characters of "goal " leaves the name shared by the three counters
        // ReportGoal writes: "goal median ms" leads to "limit median ms" and "at_most median ms".
        const QString what = it.key().mid(5);
        const double figure = it.value().toDouble();
        const QJsonValue limitValue = b.value("limit " + what);
        const bool atMost = b.value("at_most " + what).toDouble() != 0;
        if (!limitValue.isDouble()) continue;
        const double limit = limitValue.toDouble();
        // A figure equal to its limit holds. The comparison uses the unrounded values, so 2.001
        // against at most 2 falls short although both print as "2".
        const bool holds = atMost ? figure <= limit : figure >= limit;
        allHold = allHold && holds;
        rows.push_back({program, name, what, Number(figure), (atMost ? "<= " : ">= ") + Number(limit),
                        holds ? "holds" : "falls short"});
      }
    }
  }
  const QStringList head{"program", "benchmark", "goal", "figure", "limit", "verdict"};
  std::vector<int> widths;
  // Widths start from the headings, so a column of short or empty cells still fits its title. Each
  // row must list its cells in the order of `head`, since widths are matched by index.
  for (const QString& h : head) widths.push_back(h.size());
  for (const Row& r : rows) {
    const QStringList cells{r.Program, r.Benchmark, r.What, r.Figure, r.Limit, r.Verdict};
    for (int i = 0; i < cells.size(); ++i) widths[i] = std::max<int>(widths[i], cells[i].size());
  }
  const auto print = [&](const QStringList& cells) {
    QString line;
    for (int i = 0; i < cells.size(); ++i) line += cells[i].leftJustified(widths[i]) + (i + 1 < cells.size() ? "  " : "");
    std::printf("%s\n", line.trimmed().toUtf8().constData());
  };
  std::printf("\nGoals\n");
  print(head);
  for (const Row& r : rows) print({r.Program, r.Benchmark, r.What, r.Figure, r.Limit, r.Verdict});
  std::printf("%s\n", allHold ? "Every goal holds." : "Some goals fall short or were not measured.");
  // The exit status lets a calling script fail when a goal is missed or was not measured.
  return allHold ? 0 : 1;
}
