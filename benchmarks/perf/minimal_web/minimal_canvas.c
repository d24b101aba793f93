// The yardstick for the web page's first frame: the least an emscripten program does to put
// one 720x400 frame on a canvas, with the same loader and the same putImageData.
#include <emscripten.h>
#include <stdint.h>

enum { widthPx = 720, heightPx = 400 };

static uint8_t frame[widthPx * heightPx * 4];

EM_JS(void, put_frame, (const uint8_t* rgba, int width, int height), {
    const canvas = document.getElementById('screen');
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    window.minimalFrameDrawn = true;
});

int main(void)
{
    // The VGA's blue, as a full screen of background would be.
    for (int i = 0; i < widthPx * heightPx; ++i) {
        frame[i * 4 + 2] = 0xAA;
        frame[i * 4 + 3] = 0xFF;
    }
    put_frame(frame, widthPx, heightPx);
    return 0;
}
