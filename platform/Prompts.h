#pragma once
// Every message box and file dialog of the program goes through a prompt
// service, so that tests can answer them from a script and no test ever
// waits on a real modal dialog.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

enum class EPromptIcon { None, Information, Question, Warning, Error };
enum class EPromptButtons { Ok, YesNo, YesNoCancel };
enum class EPromptAnswer { Ok, Yes, No, Cancel };

struct SMessageBox
{
    QString strCaption;
    QString strText;
    // The precise cause (the system's reason), shown beneath the text.
    QString strDetail;
    EPromptIcon eIcon = EPromptIcon::None;
    EPromptButtons eButtons = EPromptButtons::Ok;
    // The button Enter presses; the first one when unset.
    std::optional<EPromptAnswer> eDefault;
};

// One filter of a file dialog: the text the user reads and the patterns it
// stands for (which on this platform differ: "*.*" must match every name).
struct SFileFilter
{
    QString strText;
    QStringList patterns;
};

struct SFileDialog
{
    bool bSave = false;
    QString strTitle;
    QList<SFileFilter> filters;   // the first is selected
    QString strFolder;            // where it starts; empty: the current folder
};

class CPromptService
{
public:
    virtual ~CPromptService() = default;
    virtual EPromptAnswer MessageBox(QWidget* pOwner, const SMessageBox& box) = 0;
    // The full path chosen, or nothing when the user cancels. An Open dialog
    // accepts only an existing file; a Save dialog asks before replacing one.
    virtual std::optional<QString> FileDialog(QWidget* pOwner, const SFileDialog& dialog) = 0;
    // The platform's print and page setup dialogs over the printer; false
    // when the user cancels.
    virtual bool PrintDialog(QWidget* pOwner, QPrinter& printer) = 0;
    virtual bool PageSetupDialog(QWidget* pOwner, QPrinter& printer) = 0;
};

// A box captioned with the application's name, as the framework's own
// boxes are: its text, icon, buttons and, beneath, the detail.
EPromptAnswer AppMessageBox(CPromptService& prompts, QWidget* pOwner, const QString& strText,
                            EPromptIcon eIcon = EPromptIcon::Warning,
                            EPromptButtons eButtons = EPromptButtons::Ok, const QString& strDetail = QString());

// Text of bytes meant as UTF-8: each valid sequence as it reads, and each
// byte that is part of none (a stray continuation byte, an overlong form, a
// surrogate, a code point beyond U+10FFFF or a sequence cut short; the
// editor takes the same bytes for invalid) spelled by spellByte.
QString DecodeBytes(const char* pBytes, std::size_t nLength, const std::function<QString(unsigned char)>& spellByte);
// The same for plain text (a title, a box, a question): such a byte as its
// hex digits in brackets, "[xE9]", the plain form of the box in which the
// editor and the message list draw "xE9"; a control character likewise
// ("[x0A]").
QString PlainText(const QByteArray& bytes);

// The real dialogs.
class CDialogPrompts : public CPromptService
{
public:
    // Qt's file dialog keeps its history, its last folder and its side bar
    // in a settings file of Qt's own (QtProject.conf), which it reads when
    // it opens and writes when it closes, with no option to stop it. The
    // program keeps no settings: that store is sent where nothing can be
    // read or written, for the whole process.
    CDialogPrompts();
    EPromptAnswer MessageBox(QWidget* pOwner, const SMessageBox& box) override;
    std::optional<QString> FileDialog(QWidget* pOwner, const SFileDialog& dialog) override;
    bool PrintDialog(QWidget* pOwner, QPrinter& printer) override;
    bool PageSetupDialog(QWidget* pOwner, QPrinter& printer) override;
};
