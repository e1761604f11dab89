// make_art OUTDIR: writes the game's two pictures, OUTDIR/all.bmp (the eight
// characters) and OUTDIR/screen.bmp (the playfield), both on one shared palette.
// The output is the same, byte for byte, on every run.
#include <cstdio>
#include <string>

#include "art/art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art OUTDIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    const art::Palette pal = art::make_palette();
    std::string err;
    if (!art::write_bmp(dir + "/all.bmp", art::make_character_sheet(), pal, err) ||
        !art::write_bmp(dir + "/screen.bmp", art::make_playfield(), pal, err)) {
        std::fprintf(stderr, "make_art: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
