// The program's calls out to its page (WebGlue.h). The page (page.js) hands its
// side over as Module.page before the program starts.
mergeInto(LibraryManager.library, {
  tallyrex_sleep__deps: ['$Asyncify'],
  tallyrex_sleep: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      Module['page'].sleep(ms, wakeUp);
    });
  },
  tallyrex_put_rows: function (pixels, first, count) {
    Module['page'].putRows(HEAPU8, pixels, first, count);
  },
  tallyrex_ended: function () {
    Module['page'].ended();
  },
  tallyrex_audio_rate: function () {
    return Module['page'].audioRate();
  },
  tallyrex_audio_queue: function (samples, count, startSample) {
    Module['page'].queueAudio(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), startSample);
  },
  tallyrex_audio_now: function () {
    return Module['page'].audioNow();
  },
  tallyrex_audio_cut: function () {
    Module['page'].cutAudio();
  },
  tallyrex_tape_line: function (storedLine, shownText, total) {
    Module['page'].tapeLine(UTF8ToString(storedLine), UTF8ToString(shownText), UTF8ToString(total));
  },
  tallyrex_tape_mark: function (storedLine) {
    Module['page'].tapeMark(UTF8ToString(storedLine));
  },
  tallyrex_print: function (pageText) {
    Module['page'].print(UTF8ToString(pageText));
  },
  tallyrex_quiet: function () {
    return Module['page'].quiet ? 1 : 0;
  },
  tallyrex_full_screen: function () {
    Module['page'].toggleFullScreen();
  },
});
