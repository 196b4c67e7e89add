#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QToolButton;

// An up-down spinner in the manner of the platform's up-down control: two
// arrow buttons that step a 16-bit position by 1 between Min and Max, without
// wrapping, and write it as a decimal number into the static text it is
// attached to. The position is the spinner's own; the static text only shows
// it and cannot be typed into. When focused, Up and Down step it too.
class TUpDown : public QWidget {
    Q_OBJECT
    // Declared so that a form's layout can set them (stdset="0" in the .ui).
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)

public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetMin(int min);
    void SetMax(int max);
    // Positions are 16-bit: a wider value must be narrowed by the caller, as
    // the platform's control would; the spinner then keeps it in its range.
    void SetPosition(std::int16_t position);

    // The static text that shows the position; owned by the form.
    QLabel* Associate() const { return associate_; }
    void SetAssociate(QLabel* associate);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Step(int delta);
    void ShowPosition();

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    QLabel* associate_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
};
