// WriteFileWhole against what a save meets outside the editor: a file-size
// limit, a signal in the middle of a write, devices and FIFOs, read-only
// files, sticky folders, long and non-UTF-8 names, links. Each write runs
// in a child process, as another user where permissions must count, with an
// alarm that ends a write that would hang.

#include "platform/FileWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr uid_t kNobody = 65534;
constexpr uid_t kSomeoneElse = 65533;

const QByteArray kOld = "        .ORIG x3000\n        HALT\n        .END\n";

QString Reason(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

QByteArray Read(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(cannot be opened)";
    char buffer[1 << 16];
    ssize_t nRead;
    while ((nRead = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(nRead));
    ::close(fd);
    return bytes;
}

bool Write(const QByteArray& path, const QByteArray& bytes, mode_t mode = 0666)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool bGood = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && bGood && ::chmod(path.constData(), mode) == 0;
}

// Every name in the folder, hidden ones included, as the system's bytes.
QList<QByteArray> Entries(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* pDir = ::opendir(folder.constData()))
    {
        while (const dirent* pEntry = ::readdir(pDir))
        {
            const QByteArray name(pEntry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(pDir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int Unlock(const char* pszPath, const struct stat* pInfo, int nType, FTW*)
{
    if (nType == FTW_D || nType == FTW_DNR)
        ::chmod(pszPath, 0777);
    (void)pInfo;
    return 0;
}

int Remove(const char* pszPath, const struct stat*, int, FTW* pWhere)
{
    if (pWhere->level > 0)
        ::remove(pszPath);
    return 0;
}

extern "C" void EndBySignal(int nSignal)
{
    std::signal(nSignal, SIG_DFL);
    ::raise(nSignal);
}

struct SChild
{
    int nStatus = 0;
    QByteArray output;      // what the child wrote to its pipe

    bool Exited() const { return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0; }
    QString Describe() const
    {
        if (WIFSIGNALED(nStatus))
            return QStringLiteral("killed by signal %1 (%2)").arg(WTERMSIG(nStatus)).arg(QString::fromUtf8(output));
        return QStringLiteral("exit %1 (%2)").arg(WEXITSTATUS(nStatus)).arg(QString::fromUtf8(output));
    }
};

// Runs work in a child process, as the user uid where this test runs as
// root (as itself otherwise); what work returns comes back in output. The
// alarm ends a child that hangs.
SChild RunChild(uid_t uid, const std::function<QByteArray()>& work)
{
    int pipeFds[2];
    SChild child;
    if (::pipe(pipeFds) != 0)
    {
        child.nStatus = 0x7f00;
        return child;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(pipeFds[0]);
        ::alarm(20);
        if (::geteuid() == 0 && uid != 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
            ::_exit(100);
        const QByteArray result = work();
        (void)!::write(pipeFds[1], result.constData(), static_cast<size_t>(result.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t nRead;
    while ((nRead = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        child.output.append(buffer, static_cast<qsizetype>(nRead));
    ::close(pipeFds[0]);
    while (::waitpid(pid, &child.nStatus, 0) < 0 && errno == EINTR)
        ;
    return child;
}

// The failure and the reason of one write, as text to compare.
QByteArray Outcome(const QByteArray& path, const QByteArray& bytes)
{
    QString strReason;
    const EWriteFailure eFailure = WriteFileWhole(path, bytes, strReason);
    const char* pszFailure = eFailure == EWriteFailure::none     ? "none"
                             : eFailure == EWriteFailure::create ? "create"
                                                                 : "write";
    return QByteArray(pszFailure) + ": " + strReason.toUtf8();
}

QByteArray Expected(const char* pszFailure, const QString& strReason = QString())
{
    return QByteArray(pszFailure) + ": " + strReason.toUtf8();
}
} // namespace

class FileWriterTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_pFolder;
    std::unique_ptr<QTemporaryDir> m_pState;

    QByteArray Folder() const { return QFile::encodeName(m_pFolder->path()) + '/'; }
    QByteArray BackupFolder() const { return QFile::encodeName(m_pState->path()) + "/quorvel/in-place/"; }

    // A folder whose files can be written but where no file can be made:
    // saves into it are written in place.
    QByteArray LockedFolder()
    {
        const QByteArray folder = Folder() + "locked/";
        if (::mkdir(folder.constData(), 0555) != 0 || ::chmod(folder.constData(), 0555) != 0)
            return QByteArray();
        return folder;
    }

    // Writes the old bytes into a file of the folder, opened for the time.
    static QByteArray OldFile(const QByteArray& folder, const QByteArray& name, const QByteArray& old = kOld)
    {
        struct stat info;
        if (::stat(folder.constData(), &info) != 0 || ::chmod(folder.constData(), 0777) != 0)
            return QByteArray();
        const QByteArray path = folder + name;
        const bool bWritten = Write(path, old);
        ::chmod(folder.constData(), info.st_mode & 07777);
        return bWritten ? path : QByteArray();
    }

private slots:
    void init()
    {
        m_pFolder.reset(new QTemporaryDir);
        m_pState.reset(new QTemporaryDir);
        QVERIFY(m_pFolder->isValid() && m_pState->isValid());
        // The other users the children run as must reach both.
        QVERIFY(::chmod(QFile::encodeName(m_pFolder->path()).constData(), 0777) == 0);
        // Sticky, as a shared folder must be for the state folder in it.
        QVERIFY(::chmod(QFile::encodeName(m_pState->path()).constData(), 01777) == 0);
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_pState->path()));
    }
    void cleanup()
    {
        // Removed here: QTemporaryDir cannot name files that are not UTF-8,
        // nor empty the folders a test locked.
        ::nftw(Folder().constData(), Unlock, 16, FTW_PHYS);
        ::nftw(Folder().constData(), Remove, 16, FTW_DEPTH | FTW_PHYS);
        m_pFolder.reset();
        m_pState.reset();
    }

    void sizeLimitFailsTheWriteAndKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("bInPlace");
        QTest::addColumn<bool>("bSignalIgnored");
        QTest::addColumn<int>("nOldSize");
        QTest::newRow("temporary file, SIGXFSZ ignored") << false << true << 40;
        QTest::newRow("temporary file, SIGXFSZ at its default") << false << false << 40;
        QTest::newRow("in place, SIGXFSZ ignored") << true << true << 40;
        QTest::newRow("in place, SIGXFSZ at its default") << true << false << 40;
        QTest::newRow("in place, old file past the limit") << true << true << 3000;
    }
    void sizeLimitFailsTheWriteAndKeepsTheOldFile()
    {
        QFETCH(bool, bInPlace);
        QFETCH(bool, bSignalIgnored);
        QFETCH(int, nOldSize);
        const QByteArray folder = bInPlace ? LockedFolder() : Folder();
        QVERIFY(!folder.isEmpty());
        const QByteArray old = kOld.repeated(nOldSize / kOld.size() + 1).left(nOldSize);
        const QByteArray path = OldFile(folder, "prog.asm", old);
        QVERIFY(!path.isEmpty());
        const QByteArray bytes(5000, 'n');
        const SChild child = RunChild(kNobody, [&] {
            std::signal(SIGXFSZ, bSignalIgnored ? SIG_IGN : SIG_DFL);
            const struct rlimit limit = {1000, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return QByteArray("no limit");
            return Outcome(path, bytes);
        });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        // Past the limit already, the old file has no room for a backup either.
        if (nOldSize > 1000)
            QVERIFY2(child.output.startsWith("write: No backup") && child.output.endsWith(Reason(EFBIG).toUtf8()),
                     child.output.constData());
        else
            QCOMPARE(child.output, Expected("write", Reason(EFBIG)));
        QCOMPARE(Read(path), old);
        QCOMPARE(Entries(folder), QList<QByteArray>({"prog.asm"}));
        QCOMPARE(Entries(BackupFolder()), QList<QByteArray>());
    }

    // The signal comes from another thread of the writing process once the
    // file's first byte has changed, that is in the middle of the write.
    void signalDuringAnInPlaceWrite_data()
    {
        QTest::addColumn<int>("nSignal");
        QTest::addColumn<bool>("bHandled");
        QTest::newRow("SIGTERM waits for the file to be whole") << SIGTERM << false;
        QTest::newRow("SIGTERM's handler waits for the file to be whole") << SIGTERM << true;
        QTest::newRow("SIGINT waits for the file to be whole") << SIGINT << false;
        QTest::newRow("SIGHUP waits for the file to be whole") << SIGHUP << false;
        QTest::newRow("SIGKILL leaves the old bytes in the backup") << SIGKILL << false;
    }
    void signalDuringAnInPlaceWrite()
    {
        QFETCH(int, nSignal);
        QFETCH(bool, bHandled);
        const QByteArray folder = LockedFolder();
        QVERIFY(!folder.isEmpty());
        const QByteArray old(16 << 20, 'o');
        const QByteArray bytes(16 << 20, 'n');
        const QByteArray path = OldFile(folder, "big.asm", old);
        QVERIFY(!path.isEmpty());
        const SChild child = RunChild(kNobody, [&] {
            // A handler that ends the program as programs do, in whichever
            // thread it runs; or the default action.
            if (nSignal != SIGKILL)
                std::signal(nSignal, bHandled ? EndBySignal : SIG_DFL);
            std::atomic<bool> bDone{false};
            std::thread watcher([&] {
                const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
                char first = 'o';
                while (!bDone && fd >= 0 && ::pread(fd, &first, 1, 0) == 1 && first == 'o')
                    ;
                if (!bDone)
                    ::kill(::getpid(), nSignal);
            });
            const QByteArray outcome = Outcome(path, bytes);
            bDone = true;
            watcher.join();
            // Reached only when the signal was lost.
            return "the signal did not end the process; " + outcome;
        });
        QVERIFY2(WIFSIGNALED(child.nStatus) && WTERMSIG(child.nStatus) == nSignal, qPrintable(child.Describe()));
        const QList<QByteArray> backups = Entries(BackupFolder());
        if (nSignal == SIGKILL)
        {
            QCOMPARE(backups.size(), 1);
            QVERIFY2(backups[0].startsWith("big.asm."), backups[0].constData());
            QVERIFY(Read(BackupFolder() + backups[0]) == old);
        }
        else
        {
            QVERIFY2(Read(path) == bytes, "the file is not wholly new");
            QCOMPARE(backups, QList<QByteArray>());
        }
        QCOMPARE(Entries(folder), QList<QByteArray>({"big.asm"}));
    }

    void inPlaceWriteRemovesItsBackup()
    {
        const QByteArray folder = LockedFolder();
        QVERIFY(!folder.isEmpty());
        const QByteArray path = OldFile(folder, "prog.asm");
        const SChild child = RunChild(kNobody, [&] { return Outcome(path, "x"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("none"));
        QCOMPARE(Read(path), QByteArray("x"));
        QCOMPARE(Entries(BackupFolder()), QList<QByteArray>());
        QCOMPARE(Entries(folder), QList<QByteArray>({"prog.asm"}));
    }

    // A save must reach every name of the file: a rename would leave the
    // other name with the old text.
    void fileWithASecondNameIsWrittenInPlace()
    {
        const QByteArray path = Folder() + "/p.asm";
        const QByteArray other = Folder() + "/hard.asm";
        QVERIFY(Write(path, "old\n"));
        QVERIFY(::link(path.constData(), other.constData()) == 0);
        struct stat before = {}, after = {};
        QVERIFY(::stat(path.constData(), &before) == 0);
        QCOMPARE(Outcome(path, "new text\n"), Expected("none"));
        QVERIFY(::stat(path.constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(Read(other), QByteArray("new text\n"));
        QCOMPARE(Entries(BackupFolder()), QList<QByteArray>());
        QCOMPARE(Entries(Folder()), QList<QByteArray>({"hard.asm", "p.asm"}));
    }

    void targetThatIsNotAFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("strReason");
        QTest::newRow("character device") << QByteArray("/dev/zero")
                                          << QStringLiteral("not a regular file (a character device)");
        QTest::newRow("link to a character device") << QByteArray("zero.asm")
                                                    << QStringLiteral("not a regular file (a character device)");
        QTest::newRow("FIFO") << QByteArray("pipe.asm") << QStringLiteral("not a regular file (a FIFO)");
        QTest::newRow("socket") << QByteArray("socket.asm") << QStringLiteral("not a regular file (a socket)");
        QTest::newRow("folder") << QByteArray("folder.asm") << Reason(EISDIR);
    }
    void targetThatIsNotAFileIsRefusedAtOnce()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, strReason);
        QVERIFY(::mkfifo((Folder() + "pipe.asm").constData(), 0666) == 0);
        QVERIFY(::symlink("/dev/zero", (Folder() + "zero.asm").constData()) == 0);
        QVERIFY(::mkdir((Folder() + "folder.asm").constData(), 0777) == 0);
        const int nSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = Folder() + "socket.asm";
        QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
        QVERIFY(::bind(nSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        const QList<QByteArray> before = Entries(Folder());
        const QByteArray path = name.startsWith('/') ? name : Folder() + name;
        const SChild child = RunChild(kNobody, [&] { return Outcome(path, kOld); });
        ::close(nSocket);
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("create", strReason));
        QCOMPARE(Entries(Folder()), before);
    }

    void existingFileTheUserMayNotWriteIsRefused()
    {
        const QByteArray path = OldFile(Folder(), "locked.asm");
        QVERIFY(::chmod(path.constData(), 0444) == 0);
        if (::geteuid() == 0)
            QVERIFY(::chown(path.constData(), kNobody, kNobody) == 0);
        const SChild child = RunChild(kNobody, [&] { return Outcome(path, "new"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("create", Reason(EACCES)));
        QCOMPARE(Read(path), kOld);
        QCOMPARE(Entries(Folder()), QList<QByteArray>({"locked.asm"}));
    }

    void fileOfAnotherOwnerInAStickyFolderIsWrittenInPlace()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to give the file to another user");
        const QByteArray folder = Folder() + "sticky/";
        QVERIFY(::mkdir(folder.constData(), 0777) == 0 && ::chmod(folder.constData(), 01777) == 0);
        const QByteArray path = folder + "shared.asm";
        QVERIFY(Write(path, kOld, 0666));
        QVERIFY(::chown(path.constData(), kNobody, kNobody) == 0);
        const SChild child = RunChild(kSomeoneElse, [&] { return Outcome(path, "new"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("none"));
        QCOMPARE(Read(path), QByteArray("new"));
        struct stat info;
        QVERIFY(::stat(path.constData(), &info) == 0);
        QCOMPARE(info.st_uid, kNobody);
        QCOMPARE(Entries(folder), QList<QByteArray>({"shared.asm"}));
        QCOMPARE(Entries(BackupFolder()), QList<QByteArray>());
    }

    void namesAreWrittenAsTheyAre_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("bInPlace");
        QTest::newRow("250 bytes") << QByteArray(246, 'a') + ".asm" << false;
        QTest::newRow("255 bytes") << QByteArray(251, 'a') + ".asm" << false;
        QTest::newRow("255 bytes of two-byte characters") << QByteArray("\xc3\xa9").repeated(125) + ".asm" << false;
        QTest::newRow("255 bytes in place") << QByteArray(251, 'a') + ".asm" << true;
        QTest::newRow("not UTF-8") << QByteArray("lat\xe9.asm") << false;
        QTest::newRow("not UTF-8 in place") << QByteArray("lat\xe9.asm") << true;
    }
    void namesAreWrittenAsTheyAre()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, bInPlace);
        const QByteArray folder = bInPlace ? LockedFolder() : Folder();
        QVERIFY(!folder.isEmpty());
        const QByteArray path = OldFile(folder, name);
        QVERIFY(!path.isEmpty());
        const SChild child = RunChild(kNobody, [&] { return Outcome(path, "new"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("none"));
        QCOMPARE(Entries(folder), QList<QByteArray>({name}));
        QCOMPARE(Read(path), QByteArray("new"));
    }

    void newFileWithANameThatIsNotUtf8IsMadeUnderThatName()
    {
        const QByteArray path = Folder() + "lat\xe9.asm";
        QCOMPARE(Outcome(path, kOld), Expected("none"));
        QCOMPARE(Entries(Folder()), QList<QByteArray>({"lat\xe9.asm"}));
        QCOMPARE(Read(path), kOld);
    }

    void linkIsWrittenThroughAndStaysALink()
    {
        const QByteArray target = OldFile(Folder(), "real.asm");
        const QByteArray link = Folder() + "link.asm";
        QVERIFY(::symlink("real.asm", link.constData()) == 0);
        const SChild child = RunChild(kNobody, [&] { return Outcome(link, "new"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("none"));
        struct stat info;
        QVERIFY(::lstat(link.constData(), &info) == 0 && S_ISLNK(info.st_mode));
        QCOMPARE(Read(target), QByteArray("new"));
        QCOMPARE(Entries(Folder()), QList<QByteArray>({"link.asm", "real.asm"}));
    }
};

QTEST_GUILESS_MAIN(FileWriterTest)
#include "FileWriterTest.moc"
