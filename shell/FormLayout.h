#pragma once

#include <QDialog>
#include <QFont>
#include <QMargins>
#include <QStringList>

class QWidget;

// The dialogs keep the pixel layout of the platform's form files, which was
// made for "MS Sans Serif" at 11 pixels. Where that font is missing, Liberation
// Sans has the nearest widths among the fonts a Linux desktop has, so the
// layout holds; any other fallback may be wider, which FitFormToTexts absorbs.
QFont FormFont(const QStringList& families = {QStringLiteral("MS Sans Serif")}, int pixelSize = 11);

// A dialog border: system menu and close box, no resizing, and the dialog
// font.
void SetDialogBorder(QWidget* form);

// Widens every label whose text does not fit (a label of the platform sizes
// itself to its text), then enlarges the form's fixed client size just enough
// to keep its original margins around the widened labels. The form's size
// from its layout is the least size; the form cannot be resized afterwards.
void FitFormToTexts(QWidget* form);

// The application's main window: the visible QMainWindow, or null.
QWidget* MainForm();

// How far the window manager's frame reaches beyond the client area on each
// side; zero before the window is shown or where there is no frame.
QMargins FrameMargins(const QWidget* window);

// On the original platform a modal form is owned by the active window even
// when it was created without owner (that phrase is about who deletes it).
// Makes `owner` the transient parent of the form's window, so that window
// managers and compositors keep the form above its owner, place it with it,
// minimise the two together and give the focus back to the owner when the
// form closes. Deletion stays with whoever made the form.
void SetTransientOwner(QWidget* form, QWidget* owner);

// Places a form that has no owner over the centre of the application's main
// window (the visible QMainWindow), kept on that window's screen; without
// one, the form is left to Qt, which centres it on the screen. The form's own
// frame is not known before it is shown: the main window's is taken for it,
// so that the framed form, not its client area, is centred.
void CentreOnMainForm(QWidget* form);

// A dialog shown without owner that still opens centred on the main window,
// as the platform's poMainFormCenter does, unless it was placed already.
class TMainFormCentredDialog : public QDialog {
public:
    using QDialog::QDialog;
    void setVisible(bool visible) override;
};
