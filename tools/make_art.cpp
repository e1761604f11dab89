// make_art OUTDIR: writes the game's two pictures, OUTDIR/all.bmp (the eight
// characters) and OUTDIR/screen.bmp (the playfield), both on one shared palette, and the
// desktop icon at the usual sizes, OUTDIR/icons/trelloquin-SIZE.png, the page's app
// icons, OUTDIR/web/icon-192.png, icon-512.png and icon-maskable-512.png, and the Windows
// programs' icon, OUTDIR/windows/trelloquin.ico.
// The output is the same, byte for byte, on every run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "art/art.h"
#include "frontend/png_image.h"

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon in colour at its own size.
trelloquin::Picture icon_picture(const art::IconImage& icon, const art::Palette& pal) {
    trelloquin::Picture picture;
    picture.width = picture.height = art::IconImage::kSize;
    for (std::uint8_t index : icon.px) {
        const art::Rgb& c = pal[index];
        for (int v : {c.r, c.g, c.b}) picture.rgb.push_back(static_cast<std::uint8_t>((v << 2) | (v >> 4)));
    }
    return picture;
}

// A smaller copy: each pixel the average of the area of the source it covers.
trelloquin::Picture shrink(const trelloquin::Picture& source, int size) {
    trelloquin::Picture out;
    out.width = out.height = size;
    out.rgb.resize(static_cast<std::size_t>(size) * size * 3);
    const int n = source.width;  // square
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 3; ++c) {
                // in units of 1/size of a source pixel: covers [x*n, (x+1)*n) of size*n
                long sum = 0;
                for (int sy = y * n / size; sy * size < (y + 1) * n; ++sy)
                    for (int sx = x * n / size; sx * size < (x + 1) * n; ++sx) {
                        int wy = std::min((sy + 1) * size, (y + 1) * n) - std::max(sy * size, y * n);
                        int wx = std::min((sx + 1) * size, (x + 1) * n) - std::max(sx * size, x * n);
                        sum += static_cast<long>(wx) * wy * source.rgb[(static_cast<std::size_t>(sy) * n + sx) * 3 + c];
                    }
                long area = static_cast<long>(n) * n;
                out.rgb[(static_cast<std::size_t>(y) * size + x) * 3 + c] = static_cast<std::uint8_t>((sum + area / 2) / area);
            }
    return out;
}

// The icon at `size` pixels: enlarged by whole factors (sharp), else shrunk.
trelloquin::Picture sized_icon(const trelloquin::Picture& icon, int size) {
    return size >= icon.width && size % icon.width == 0 ? trelloquin::scale_picture(icon, size, size) : shrink(icon, size);
}

bool write_icons(const std::string& dir, const art::Palette& pal, std::string& err) {
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    trelloquin::Picture icon = icon_picture(art::make_icon(), pal);
    for (int size : kIconSizes) {
        trelloquin::Picture sized = sized_icon(icon, size);
        std::string path = dir + "/trelloquin-" + std::to_string(size) + ".png";
        if (!trelloquin::write_png(path, sized, &err)) {
            err = path + ": " + err;
            return false;
        }
    }
    return true;
}

// The page's icons: 192 and 512 pixels (three and eight times the icon, sharp), and a
// maskable 512 whose icon, four times over, keeps within the circle a launcher may cut
// it to, on the icon's own ground to the edges.
bool write_web_icons(const std::string& dir, const art::Palette& pal, std::string& err) {
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    trelloquin::Picture icon = icon_picture(art::make_icon(), pal);
    trelloquin::Picture maskable;
    maskable.width = maskable.height = 512;
    const art::Rgb& ground = pal[art::kInk];
    for (int i = 0; i < 512 * 512; ++i)
        for (int v : {ground.r, ground.g, ground.b}) maskable.rgb.push_back(static_cast<std::uint8_t>((v << 2) | (v >> 4)));
    trelloquin::Picture middle = trelloquin::scale_picture(icon, 256, 256);
    for (int y = 0; y < 256; ++y)
        std::copy_n(&middle.rgb[static_cast<std::size_t>(y) * 256 * 3], 256 * 3,
                    &maskable.rgb[(static_cast<std::size_t>(y + 128) * 512 + 128) * 3]);
    const std::pair<const char*, trelloquin::Picture> icons[] = {
        {"icon-192.png", trelloquin::scale_picture(icon, 192, 192)},
        {"icon-512.png", trelloquin::scale_picture(icon, 512, 512)},
        {"icon-maskable-512.png", maskable},
    };
    for (const auto& [name, picture] : icons) {
        std::string path = dir + "/" + name;
        if (!trelloquin::write_png(path, picture, &err)) {
            err = path + ": " + err;
            return false;
        }
    }
    return true;
}

// The Windows icon: an ICO file of PNG images at the sizes Explorer and the taskbar ask for,
// 16 to 256 pixels (a 256 is written as 0 in the directory's byte).
bool write_windows_icon(const std::string& dir, const art::Palette& pal, std::string& err) {
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    trelloquin::Picture icon = icon_picture(art::make_icon(), pal);
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    std::vector<std::string> images;
    for (int size : sizes) {
        images.emplace_back();
        if (!trelloquin::encode_png(sized_icon(icon, size), &images.back(), &err)) return false;
    }
    std::string ico;
    auto put16 = [&](unsigned v) { ico += static_cast<char>(v & 0xFF), ico += static_cast<char>(v >> 8 & 0xFF); };
    auto put32 = [&](std::size_t v) {
        put16(static_cast<unsigned>(v & 0xFFFF));
        put16(static_cast<unsigned>(v >> 16 & 0xFFFF));
    };
    put16(0);  // reserved
    put16(1);  // an icon
    put16(static_cast<unsigned>(images.size()));
    std::size_t offset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        ico += static_cast<char>(sizes[i] & 0xFF);  // width and height
        ico += static_cast<char>(sizes[i] & 0xFF);
        ico += '\0';  // no palette
        ico += '\0';  // reserved
        put16(1);  // planes
        put16(32);  // bits a pixel
        put32(images[i].size());
        put32(offset);
        offset += images[i].size();
    }
    for (const std::string& image : images) ico += image;
    std::string path = dir + "/trelloquin.ico";
    std::ofstream out(path, std::ios::binary);
    if (!out.write(ico.data(), static_cast<std::streamsize>(ico.size()))) {
        err = path + ": cannot write it";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art OUTDIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    const art::Palette pal = art::make_palette();
    std::string err;
    if (!art::write_bmp(dir + "/all.bmp", art::make_character_sheet(), pal, err) ||
        !art::write_bmp(dir + "/screen.bmp", art::make_playfield(), pal, err) || !write_icons(dir + "/icons", pal, err) ||
        !write_web_icons(dir + "/web", pal, err) || !write_windows_icon(dir + "/windows", pal, err)) {
        std::fprintf(stderr, "make_art: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
