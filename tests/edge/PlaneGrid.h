// A plane for tests: Height rows, each its own block, addressed through an
// array of row addresses like the planes of the pass. Separate rows let the
// sanitizer catch a walk that runs off the end of a row.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct TSize {
    int Height;
    int Width;
};

inline std::string Describe(const TSize& size) {
    return std::to_string(size.Height) + "x" + std::to_string(size.Width);
}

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

    // Takes the cells of a grid of the same size; the rows stay where they are.
    void Assign(const TGrid& other) {
        for (std::size_t y = 0; y < Cells.size(); ++y)
            std::copy(other.Cells[y].begin(), other.Cells[y].end(), Cells[y].begin());
    }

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

// Every cell set to one of choices, at random.
template <typename T>
void FillFrom(TGrid<T>& grid, const std::vector<T>& choices, std::mt19937& random) {
    for (int row = 0; row < grid.Height; ++row)
        for (int col = 0; col < grid.Width; ++col)
            grid(row, col) = choices[random() % choices.size()];
}

// Every cell's bit pattern, row by row, so that floats compare bit for bit.
template <typename T>
std::vector<std::vector<std::uint32_t>> BitPatterns(const TGrid<T>& grid) {
    std::vector<std::vector<std::uint32_t>> bits;
    for (const auto& row : grid.AllCells()) {
        bits.emplace_back();
        for (const T value : row)
            bits.back().push_back(std::bit_cast<std::uint32_t>(value));
    }
    return bits;
}

// The planes tracing and suppression read, and EdgePlane: every direction code
// and EdgePlane cell as given, every magnitude 0.
struct TWalkPlanes {
    TWalkPlanes(int height, int width, std::int32_t code = 0, std::int32_t edge = 0)
        : Direction(height, width, code), Magnitude(height, width, 0.0f),
          Edge(height, width, edge) {}

    // (row, column) of every cell of EdgePlane holding 255.
    std::set<std::pair<int, int>> Marked() const {
        std::set<std::pair<int, int>> marked;
        for (int row = 0; row < Edge.Height; ++row)
            for (int col = 0; col < Edge.Width; ++col)
                if (Edge(row, col) == 255)
                    marked.insert({row, col});
        return marked;
    }

    TGrid<std::int32_t> Direction;
    TGrid<float> Magnitude;
    TGrid<std::int32_t> Edge;
};
