#pragma once

#include <QTextBrowser>

// The stand-in for the system's web browser control inside the Help viewer.
// It shows local HTML files; a page that cannot be read shows an error page
// in the view instead; web addresses, whether navigated to or reached by a
// link, go to the default web browser, never into this view.
class TCppWebBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit TCppWebBrowser(QWidget* parent = nullptr);

    // A plain file path (as the control takes it), a file URL, or a web
    // address, which opens in the default browser.
    void Navigate(const QString& address);

    // The page shown for a document that cannot be read.
    static QString ErrorPage(const QString& path);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
