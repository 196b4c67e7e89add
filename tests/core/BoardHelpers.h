#pragma once

#include "BrixelFigure.h"
#include "BrixelGame.h"
#include "BrixelPool.h"

// Ways to set a board up without playing: figures placed by hand.

inline void PlaceAt(BrixelPool& pool, int kind, int rotation, int column, int row) {
    BrixelFigure figure(kind, rotation);
    figure.Column = column;
    figure.Row = row;
    pool.Place(figure);
}

// Puts a figure of that kind and rotation at a place and pixel offset.
inline void SetFigure(BrixelFigure& f, int kind, int rotation, int column, int row,
                      int offset = 0) {
    f.MakeShape(kind);
    while (f.Rotation() != rotation)
        f.RotateForward();
    f.Column = column;
    f.Row = row;
    f.ResetOffset();
    for (int i = 0; i < offset; ++i)
        f.StepOffset();
}

// Fills a row but for column 4, with lying bars (kind 0, rotation 1 lies in
// box row 1, columns 0 to 3).
inline void FillRowButColumn4(BrixelPool& pool, int row) {
    for (int column : {0, 5, 6})
        PlaceAt(pool, 0, 1, column, row - 1);
}

// The bottom `rows` rows full but for column 4, and the falling figure an
// upright bar resting in column 4: locking it completes those rows.
inline void PrepareRows(BrixelGame& game, int rows) {
    for (int r = 20 - rows; r < 20; ++r)
        FillRowButColumn4(game.Pool(), r);
    SetFigure(*game.Figure(), 0, 0, 3, 16);
}
