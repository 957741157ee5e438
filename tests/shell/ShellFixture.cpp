/*
 * Runs the application inside a test and drives its window with simulated keys and clicks. The
 * constructor redirects the state home before Start or StartNative builds the application. Both
 * end in ShowStarted, which gives true only once the frame is exposed and active, so typing and
 * clicking come after a successful start.
 */
#include "ShellFixture.h"

#include "FileSituations.h"

#include <QFile>
#include <QListView>
#include <QTest>

namespace
{
// The state home the test program was started with (Windows always sets
// one): a test that chose another keeps its own.
const QByteArray g_StartStateHome = qgetenv(kStateHomeVariable);
} // namespace

CShellFixture::CShellFixture()
{
    if (qgetenv(kStateHomeVariable) == g_StartStateHome)
    {
        m_PreviousStateHome = qgetenv(kStateHomeVariable);
        SetStateHome(m_StateFolder.path());
        // The destructor touches the variable only when this is set, so a state home chosen by the
        // test outlives the fixture.
        m_bOwnsStateFolder = true;
    }
}

CShellFixture::~CShellFixture()
{
    // The program goes before its state folder.
    m_pApp.reset();
    // qgetenv gives an empty array for an unset variable too, so an empty previous value is
    // restored by removing the variable.
    if (m_bOwnsStateFolder && m_PreviousStateHome.isEmpty())
        qunsetenv(kStateHomeVariable);
    else if (m_bOwnsStateFolder)
        qputenv(kStateHomeVariable, m_PreviousStateHome);
}

bool CShellFixture::Start(const QStringList& arguments)
{
    m_pApp.reset(new CLCApp(m_Prompts));
    return ShowStarted(m_pApp->InitInstance(arguments, false));
}

bool CShellFixture::StartNative(const QList<QByteArray>& arguments)
{
    m_pApp.reset(new CLCApp(m_Prompts));
    return ShowStarted(m_pApp->InitInstance(arguments, false));
}

bool CShellFixture::ShowStarted(bool bStarted)
{
    // Reached even when InitInstance returned false, so Doc() has to be usable after a failed
    // start.
    Doc().m_nPauseMilliseconds = 0;
    if (bStarted)
    {
        Frame().resize(640, 480);
        Frame().show();
        Frame().SetActiveView(&Edit());
        if (!QTest::qWaitForWindowExposed(&Frame()))
            return false;
        Frame().activateWindow();
        if (!QTest::qWaitForWindowActive(&Frame()))
            return false;
    }
    return bStarted;
}

QString CShellFixture::Write(const QString& strName, const QByteArray& bytes) const
{
    const QString strPath = File(strName);
    QFile file(strPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return strPath;
}

QByteArray CShellFixture::Read(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList CShellFixture::Messages() const
{
    QStringList texts;
    for (int i = 0; i < Errors().GetCount(); ++i)
        texts << Errors().GetText(i);
    return texts;
}

void CShellFixture::Type(const QString& strText) const
{
    Edit().setFocus();
    // keyClicks takes no control characters: a line break is the Return key.
    const QStringList lines = strText.split(QLatin1Char('\n'));
    // The text "a\nb" gives a, Return, b. A trailing line break leaves an empty last part, so its
    // Return is still pressed.
    for (qsizetype i = 0; i < lines.size(); ++i)
    {
        if (i > 0)
            QTest::keyClick(Edit().viewport(), Qt::Key_Return);
        QTest::keyClicks(Edit().viewport(), lines[i]);
    }
}

void CShellFixture::DoubleClickMessage(int nRow) const
{
    QListView& list = Errors().MessageList();
    // The row must be inside the viewport before its rectangle is taken, or the clicks would land
    // outside the visible list.
    list.scrollTo(list.model()->index(nRow, 0));
    const QPoint point = list.visualRect(list.model()->index(nRow, 0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, point);
}
