#pragma once
// The coding of Pi pictures, shared by the decoder and its tests' encoder.
#include <array>
#include <cstdint>

namespace plugin::pi {

// Each colour keeps its own list of the colours that followed it, most recent first; a colour
// is coded by its place in the list of the colour before it.
class ColourLists {
public:
    explicit ColourLists(int colours) : colours_(colours) {
        for (int c = 0; c < colours; ++c)
            for (int i = 0; i < colours; ++i)
                lists_[std::size_t(c)][std::size_t(i)] = std::uint8_t((c - i + colours) % colours);
    }

    // The colour at place i of the list of colour before; it moves to the front.
    std::uint8_t take(int before, int i) {
        auto& list = lists_[std::size_t(before)];
        const std::uint8_t c = list[std::size_t(i)];
        for (int k = i; k > 0; --k)
            list[std::size_t(k)] = list[std::size_t(k - 1)];
        list[0] = c;
        return c;
    }

    int place(int before, int colour) const {
        const auto& list = lists_[std::size_t(before)];
        for (int i = 0; i < colours_; ++i)
            if (list[std::size_t(i)] == colour)
                return i;
        return -1;
    }

private:
    int colours_;
    std::array<std::array<std::uint8_t, 256>, 256> lists_{};
};

// Ones after "01" in a colour code before its value bits: 1 for 16 colours, 5 for 256.
inline int maxColourOnes(int colours) {
    return colours == 16 ? 1 : 5;
}

} // namespace plugin::pi
