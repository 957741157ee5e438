// A property of the editor: whatever bytes a file holds, opening and saving
// it gives the same bytes, and so does typing a character and deleting it
// again before saving.

#include "ShellFixture.h"
#include "platform/CommandIds.h"

#include <QTest>

#include <cstdint>

namespace
{
// splitmix64: the same cases on every run and every platform.
class CRandom
{
public:
    explicit CRandom(std::uint64_t nSeed) : m_nState(nSeed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t Below(std::uint64_t nLimit) { return nLimit == 0 ? 0 : Next() % nLimit; }

private:
    std::uint64_t m_nState;
};

// The kinds of bytes a case is made of.
enum EMix { anyByte, mostlyLineEnds, onlyLineEnds, textWithCrLf, highBytes };

QByteArray MakeBytes(CRandom& random, qsizetype nLength, EMix eMix)
{
    static const char kText[] = "  ADD R1, R2, #3 ; x\tLOOP .STRINGZ \"a\\n\"";
    QByteArray bytes(nLength, '\0');
    for (qsizetype i = 0; i < nLength; ++i)
    {
        const std::uint64_t r = random.Next();
        char c = static_cast<char>(r & 0xFF);
        switch (eMix)
        {
        case anyByte: break;
        case mostlyLineEnds: if ((r >> 8) % 2 == 0) c = (r >> 9) % 2 ? '\r' : '\n'; break;
        case onlyLineEnds: c = (r >> 8) % 2 ? '\r' : '\n'; break;
        case textWithCrLf: c = (r >> 8) % 30 == 0 ? '\r' : (r >> 8) % 30 == 1 ? '\n' : kText[(r >> 16) % (sizeof kText - 1)]; break;
        case highBytes: c = static_cast<char>(0x80 | (r & 0x7F)); break;
        }
        bytes[i] = c;
    }
    return bytes;
}
} // namespace

class RoundTripPropertyTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CShellFixture> m_pShell;

private slots:
    void init()
    {
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
    }
    void cleanup() { m_pShell.reset(); }

    void savedBytesAreTheOpenedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("nTypeAt");
        CRandom random(20261220);
        const EMix mixes[] = {anyByte, mostlyLineEnds, onlyLineEnds, textWithCrLf, highBytes};
        const char* const names[] = {"any byte", "mostly line ends", "only line ends", "text with CR LF", "bytes 128-255"};
        for (int i = 0; i < 60; ++i)
        {
            // Mostly short texts, some of tens of kilobytes, a few of megabytes.
            const std::uint64_t nKind = random.Below(20);
            const qsizetype nLength = static_cast<qsizetype>(
                nKind < 14 ? random.Below(200) : nKind < 19 ? random.Below(64 * 1024) : 1024 * 1024 + random.Below(2 * 1024 * 1024));
            const int nMix = static_cast<int>(random.Below(5));
            const QByteArray bytes = MakeBytes(random, nLength, mixes[nMix]);
            QTest::addRow("%d: %s, %lld bytes", i, names[nMix], static_cast<long long>(nLength))
                << bytes << static_cast<qsizetype>(random.Below(static_cast<std::uint64_t>(nLength) + 1));
        }
    }
    void savedBytesAreTheOpenedBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, nTypeAt);
        const QString strPath = m_pShell->Write(QStringLiteral("case.asm"), bytes);
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), strPath));
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QVERIFY(CShellFixture::Read(strPath) == bytes);

        // A character typed and deleted again leaves the bytes as they were.
        CVIRuviView& edit = m_pShell->Edit();
        edit.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(nTypeAt));
        edit.setFocus();
        QTest::keyClick(edit.viewport(), Qt::Key_Q);
        QVERIFY(m_pShell->Doc().IsModified());
        QTest::keyClick(edit.viewport(), Qt::Key_Backspace);
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QVERIFY(CShellFixture::Read(strPath) == bytes);
        QVERIFY(!m_pShell->Doc().IsModified());
    }
};

QTEST_MAIN(RoundTripPropertyTest)
#include "RoundTripPropertyTest.moc"
