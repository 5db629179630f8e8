// Every fuzz target's seed corpus and every input a fuzzer once broke (fuzz/regressions/) run
// through the target's own entry, so a fixed fault stays fixed without clang.
#include "fuzz_target.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

QString fuzzDir()
{
    QString dir = qEnvironmentVariable("VARDELO_FUZZ_DIR");
    if (dir.isEmpty()) // run by hand from build/tests/
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../fuzz");
    return QDir(dir).absolutePath();
}

QStringList inputs(const QString& kind, const char* target)
{
    const QDir dir(fuzzDir() + u'/' + kind + u'/' + QString::fromLatin1(target));
    QStringList out;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

} // namespace

class CorpusReplayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTargetHasSeeds();
    void replay_data();
    void replay();
};

void CorpusReplayTest::everyTargetHasSeeds()
{
    for (const fuzz::Target& target : fuzz::kTargets)
        QVERIFY2(!inputs(QStringLiteral("corpus"), target.name).isEmpty(), target.name);
    // A target file without an entry in the table would never be replayed.
    const QStringList files = QDir(fuzzDir() + QStringLiteral("/targets")).entryList({QStringLiteral("*.cpp")});
    QCOMPARE(files.size(), qsizetype(std::size(fuzz::kTargets)));

    // Every record reader of the models target has a seed of its own (first byte: its place).
    QSet<int> seeded;
    for (const QString& path : inputs(QStringLiteral("corpus"), "models")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(1);
        if (!head.isEmpty())
            seeded.insert(int(quint8(head[0])) % int(fuzz::modelReaderCount()));
    }
    for (int reader = 0; reader < int(fuzz::modelReaderCount()); ++reader)
        QVERIFY2(seeded.contains(reader), qPrintable(QStringLiteral("no seed for record reader %1").arg(reader)));
}

void CorpusReplayTest::replay_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("path");
    for (int i = 0; i < int(std::size(fuzz::kTargets)); ++i) {
        for (const QString kind : {QStringLiteral("corpus"), QStringLiteral("regressions")}) {
            for (const QString& path : inputs(kind, fuzz::kTargets[i].name))
                QTest::newRow(qPrintable(QDir(fuzzDir()).relativeFilePath(path))) << i << path;
        }
    }
}

void CorpusReplayTest::replay()
{
    QFETCH(int, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    // A broken property aborts with its text, like under the fuzzer.
    const QByteArray name = QDir(fuzzDir()).relativeFilePath(path).toUtf8();
    fuzz::setInputName(name.constData());
    fuzz::kTargets[target].run(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    fuzz::setInputName(nullptr);
}

VARDELO_TEST_MAIN(CorpusReplayTest)
#include "corpus_replay_test.moc"
