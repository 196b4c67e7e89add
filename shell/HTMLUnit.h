#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class TCppWebBrowser;

namespace Ui {
class HTMLForm;
}

// The Help viewer: a sizeable window whose browser fills the client area at
// every size. Created anew for each showing, without owner; the caller
// navigates it with OpenPage and sets the caption "Help" before showing it.
class THTMLForm : public QDialog {
    Q_OBJECT

public:
    explicit THTMLForm(QWidget* owner = nullptr);
    ~THTMLForm() override;

    // Navigates the browser to a file path or address. Loading starts at
    // once, before the window is shown.
    void OpenPage(const QString& path);

    TCppWebBrowser* CppWebBrowser;

private:
    std::unique_ptr<Ui::HTMLForm> ui_;
};

// "help.htm" in the folder of the running executable's real path, links
// resolved: an installed link in bin/ still finds the page beside the
// program.
QString HelpFilePath();
