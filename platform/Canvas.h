#pragma once

#include "Types.h"

#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QFont;
class TBitmap;

enum TBrushStyle : std::uint8_t { bsSolid, bsClear };
// The game's pen is always solid; the style is kept because its painting
// sets it, as the code it follows does.
enum TPenStyle : std::uint8_t { psSolid };

// Bold is the one style the game uses.
enum TFontStyle : std::uint8_t { fsBold = 1 };
using TFontStyles = std::uint8_t; // a set of TFontStyle bits

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid; // always one pixel wide
};

struct TFont {
    std::string Name = "Arial";
    int Size = 8; // points at 96 dpi
    TFontStyles Style = 0;
    TColor Color = clBlack;
};

// Drawing on a 32-bit image. Fills, outlines, lines and copies write pixels
// directly, without antialiasing, clipped to the image; only text goes through
// QPainter. Brush, Pen and Font keep their settings from one call to the next.
class TCanvas {
public:
    explicit TCanvas(QImage* image = nullptr);
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;
    TPen Pen;
    TFont Font;

    void FillRect(const TRect& r);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void MoveTo(int x, int y);
    void LineTo(int x, int y); // the end point itself is not drawn
    TPoint PenPos() const { return penPos_; }

    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text); // the font's line height, whatever the text

    void Draw(int x, int y, const TBitmap& bitmap);
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);

    TColor Pixel(int x, int y) const; // clBlack outside the image
    const QImage* Image() const { return image_; }

protected:
    // Told the part of the image that a drawing call may have changed. The
    // window's canvas uses it to show that part at once.
    virtual void Changed(const TRect& area);

private:
    TRect ImageRect() const;
    void Fill(const TRect& r, TColor color); // r already clipped
    const QFont& CurrentFont();

    QImage* image_;
    TPoint penPos_;
    std::unique_ptr<QFont> font_; // built from Font when it changes
    TFont fontBuiltFrom_;
};

// An image with its own canvas. Newly sized, it is all white.
class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const;
    int Height() const;
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    TCanvas& Canvas() { return *canvas_; }
    const TCanvas& Canvas() const { return *canvas_; }
    const QImage& Image() const { return *image_; }

private:
    // Kept apart from the image: a bitmap with one side still 0 has no image
    // but remembers the other side.
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<QImage> image_;
    std::unique_ptr<TCanvas> canvas_;
};

// A white 32-bit image of the given size at 96 dpi, so that text painted on
// it has the same size whether or not a GUI application exists.
QImage MakeCanvasImage(int width, int height);
