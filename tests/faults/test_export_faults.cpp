// Saving the result list where the file system says no: into a folder that
// cannot be written (a read-only mount, which binds root too), and through
// links. Each failure ends in the standard error box with the system's text,
// and the old file stays whole; a link is written through, never replaced.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "common/messages.h"
#include "main/export.h"
#include "message_recorder.h"

namespace {

using kl::test::Messages;
using kl::test::ReadFile;
using kl::test::RecordMessage;
using kl::test::WriteFile;

const QByteArray kOld = "Kirjainlaari v1.11\r\nvanha lista\r\n";

// A folder holding "vanha.txt" that this process cannot write: made before
// QApplication starts any thread, by a read-only bind mount in a mount
// namespace of its own (root is bound by it), or, for a user who is not root,
// by taking away the folder's write permission. g_readOnlyWhy stays empty
// when neither works.
QString g_readOnlyFolder;
QString g_readOnlyWhy;

void MakeReadOnlyFolder() {
  char pattern[] = "/tmp/kl-export-ro-XXXXXX";
  if (!::mkdtemp(pattern)) return;
  const QString folder = QString::fromLocal8Bit(pattern);
  g_readOnlyFolder = folder;  // removed at the end in every case
  if (!WriteFile(folder + QStringLiteral("/vanha.txt"), kOld)) return;
  if (::geteuid() != 0) {
    if (QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
      g_readOnlyWhy = QStringLiteral("permissions");
    return;
  }
  if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
      ::mount(pattern, pattern, nullptr, MS_BIND, nullptr) == 0 &&
      ::mount(nullptr, pattern, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
    g_readOnlyWhy = QStringLiteral("read-only mount");
}

// Export commands whose save dialog answers with `chosen`.
struct Save {
  QString chosen;
  kl::ExportCommands commands{nullptr,
                              kl::ExportDesktop{
                                  .chooseSaveFile = [this](QWidget*, const QString&) { return chosen; },
                              }};
};

const kl::ExportSource kSource{"kissa", 2, {"saki s", "kissa"}};

}  // namespace

class TestExportFaults : public QObject {
  Q_OBJECT

private slots:
  void init() {
    Messages().clear();
    kl::SetMessageHook(&RecordMessage);
  }
  void cleanup() { kl::SetMessageHook(nullptr); }

  void saveIntoAFolderThatCannotBeWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("over the old file") << QStringLiteral("vanha.txt");
    QTest::newRow("a new file") << QStringLiteral("uusi.txt");
  }
  void saveIntoAFolderThatCannotBeWritten() {
    QFETCH(QString, name);
    if (g_readOnlyWhy.isEmpty()) QSKIP("no way to make a folder read-only for this process here");
    const QDir folder(g_readOnlyFolder);
    Save save;
    save.chosen = folder.filePath(name);
    save.commands.Tallenna(kSource);
    QCOMPARE(Messages().size(), std::size_t{1});
    QCOMPARE(Messages()[0].kind, kl::MessageRecord::Kind::Standard);
    QCOMPARE(Messages()[0].title, QStringLiteral("Kirjainlaari"));
    qInfo("%s: %s", qPrintable(g_readOnlyWhy), qPrintable(Messages()[0].text));
    QVERIFY2(Messages()[0].text.endsWith(u'.'), qPrintable(Messages()[0].text));
    // The file named, and why: in Finnish where the disk says it.
    QVERIFY2(Messages()[0].text.startsWith(QStringLiteral("Tiedoston %1 tallentaminen epäonnistui: ")
                                               .arg(QDir::toNativeSeparators(save.chosen))),
             qPrintable(Messages()[0].text));
    QVERIFY2(Messages()[0].text.contains(QStringLiteral("levy on vain luettavissa")) ||
                 Messages()[0].text.contains(QStringLiteral("Permission denied")) ||
                 Messages()[0].text.contains(QStringLiteral("not writable")),
             qPrintable(Messages()[0].text));
    QCOMPARE(ReadFile(folder.filePath(QStringLiteral("vanha.txt"))), kOld);
    QCOMPARE(folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("vanha.txt")});
  }

  // A link to the old file: the new list goes into the file the link names,
  // and the link stays a link.
  void saveThroughALinkWritesTheTarget() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("lista.txt"));
    const QString link = dir.filePath(QStringLiteral("linkki.txt"));
    QVERIFY(WriteFile(target, kOld));
    QVERIFY(QFile::link(target, link));
    Save save;
    save.chosen = link;
    save.commands.Tallenna(kSource);
    QVERIFY(Messages().empty());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadFile(target), QByteArray::fromStdString(kl::ExportText(kSource)));
  }

  // A link to the full device: the device is written (and fails), the link stays.
  void saveThroughALinkToAFullDevice() {
    if (!QFile::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full here");
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("taysi.txt"));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), link));
    Save save;
    save.chosen = link;
    save.commands.Tallenna(kSource);
    QCOMPARE(Messages().size(), std::size_t{1});
    QCOMPARE(Messages()[0].text,
             QStringLiteral("Tiedoston %1 tallentaminen epäonnistui: No space left on device.").arg(link));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), QStringLiteral("/dev/full"));
  }

  // A link whose target is missing: the save creates the target, not a plain
  // file in the link's place.
  void saveThroughADanglingLink() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("uusi.txt"));
    const QString link = dir.filePath(QStringLiteral("linkki.txt"));
    QVERIFY(QFile::link(target, link));
    Save save;
    save.chosen = link;
    save.commands.Tallenna(kSource);
    QVERIFY2(Messages().empty(), Messages().empty() ? "" : qPrintable(Messages()[0].text));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadFile(target), QByteArray::fromStdString(kl::ExportText(kSource)));
  }
};

int main(int argc, char** argv) {
  MakeReadOnlyFolder();
  QApplication app(argc, argv);
  TestExportFaults test;
  const int result = QTest::qExec(&test, argc, argv);
  if (!g_readOnlyFolder.isEmpty()) {
    ::umount(g_readOnlyFolder.toLocal8Bit().constData());
    QFile::setPermissions(g_readOnlyFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(g_readOnlyFolder).removeRecursively();
  }
  return result;
}

#include "test_export_faults.moc"
