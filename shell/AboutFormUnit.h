#pragma once

#include "FormLayout.h"

#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace Ui {
class AboutForm;
}

// The About box: the game's name and version, a credit line and the project's
// web address, which opens in the default web browser when clicked. Created
// anew for each showing, without owner.
class TAboutForm : public TMainFormCentredDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* owner = nullptr);
    ~TAboutForm() override;

    // Opens "http://" followed by the address the label shows in the
    // default browser. Whether that works is not looked at; the box stays
    // open.
    void WebLabelClick(QLabel* label);
    // The hand cursor and an underline say that the address can be clicked.
    void WebLabelMouseEnter(QLabel* label);
    void WebLabelMouseLeave(QLabel* label);

    QLabel* Image1;
    QLabel* AboutLabel;
    QFrame* Bevel;
    QLabel* AuthorLabel;
    QLabel* WebLabel;
    QPushButton* BitBtn1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::AboutForm> ui_;
};
