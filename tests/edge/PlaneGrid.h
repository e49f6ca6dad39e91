// A plane for tests: Height rows, each its own block, addressed through an
// array of row addresses like the planes of the pass. Separate rows let the
// sanitizer catch a walk that runs off the end of a row.
#pragma once

#include <algorithm>
#include <vector>

template <typename T>
class TGrid {
public:
    TGrid(int height, int width, T fill = T{})
        : Height(height), Width(width), Cells(height, std::vector<T>(width, fill)), Rows(height) {
        for (int y = 0; y < height; ++y)
            Rows[y] = Cells[y].data();
    }
    TGrid(const TGrid&) = delete;
    TGrid& operator=(const TGrid&) = delete;

    T* const* Plane() noexcept { return Rows.data(); }
    T& operator()(int row, int col) { return Cells[row][col]; }
    T operator()(int row, int col) const { return Cells[row][col]; }
    // Every cell, row by row; copy it to compare with later.
    const std::vector<std::vector<T>>& AllCells() const noexcept { return Cells; }

    void Fill(T value) {
        for (auto& row : Cells)
            std::fill(row.begin(), row.end(), value);
    }

    const int Height;
    const int Width;

private:
    std::vector<std::vector<T>> Cells;
    std::vector<T*> Rows;
};
