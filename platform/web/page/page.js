// The page around the calculator: it puts the program's frames on the canvas,
// hands it the keys, the pastes, the selection and the page's focus, plays its
// tones, and keeps its tape and prints in the browser's storage. The program
// (tallyrex.js) calls in through Module.page (library.js); this side calls out
// through the program's exported functions while the program sleeps in a wait.
'use strict';
(function () {
  const frameWidth = 720;
  const frameHeight = 400;
  const columns = 80;
  const rows = 25;
  const tapeKey = 'tallyrex-tape';
  const printsKey = 'tallyrex-prints';
  const mutedKey = 'tallyrex-muted';

  const state = window.tallyrex = { framesDrawn: 0, ready: false, ended: false };
  const quiet = new URLSearchParams(location.search).has('quiet');

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const context = canvas.getContext('2d', { alpha: false });
  // The program's 720x400 frame, from which the canvas shows it at a whole scale
  // above 1. Made when first needed: a canvas's context takes a while to make, and
  // at scale 1 the first frame goes straight on the screen without it.
  let frame = null;
  let frameContext = null;
  function frameStore() {
    if (frameContext === null) {
      frame = document.createElement('canvas');
      frame.width = frameWidth;
      frame.height = frameHeight;
      frameContext = frame.getContext('2d', { alpha: false });
    }
    return frameContext;
  }
  let scale = 1;
  let fittedRatio = 1;
  let frameOnCanvas = false; // the latest frame is on the canvas (at scale 1) but not in `frame`

  let running = false; // the program is there to take calls
  let wakeUp = null;   // the sleeping program's, while it sleeps
  let timer = 0;

  // Calls the program directly: Module.ccall would take the sleeping program's
  // pending wait for this call's own and hand back a promise.
  function call(name, returns, types, args) {
    if (!running) {
      return null;
    }
    const held = [];
    const values = args.map((value, i) => {
      if (types[i] !== 'string') {
        return value;
      }
      const size = Module.lengthBytesUTF8(value) + 1;
      const pointer = Module._malloc(size);
      Module.stringToUTF8(value, pointer, size);
      held.push(pointer);
      return pointer;
    });
    const result = Module['_' + name].apply(null, values);
    held.forEach((pointer) => Module._free(pointer));
    if (returns === 'string') {
      return result ? Module.UTF8ToString(result) : null;
    }
    return result;
  }

  // Wakes the program from its sleep: it takes what came in and draws.
  function wake() {
    if (wakeUp === null) {
      return;
    }
    const resume = wakeUp;
    wakeUp = null;
    clearTimeout(timer);
    timer = 0;
    resume();
  }

  // The largest whole scale that fits the stage in device pixels, centred on
  // whole device pixels so that every frame pixel stays sharp.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    fittedRatio = ratio;
    const width = stage.clientWidth * ratio;
    const height = stage.clientHeight * ratio;
    scale = Math.max(1, Math.min(Math.floor(width / frameWidth), Math.floor(height / frameHeight)));
    const backingWidth = frameWidth * scale;
    const backingHeight = frameHeight * scale;
    if (canvas.width !== backingWidth || canvas.height !== backingHeight) {
      if (frameOnCanvas) {
        // The frame's latest pixels are on the canvas alone: kept before it is cleared.
        frameStore().drawImage(canvas, 0, 0);
        frameOnCanvas = false;
      }
      canvas.width = backingWidth;
      canvas.height = backingHeight;
    }
    canvas.style.width = backingWidth / ratio + 'px';
    canvas.style.height = backingHeight / ratio + 'px';
    canvas.style.left = Math.max(0, Math.floor((width - backingWidth) / 2)) / ratio + 'px';
    canvas.style.top = Math.max(0, Math.floor((height - backingHeight) / 2)) / ratio + 'px';
    context.imageSmoothingEnabled = false;
    if (state.ready && !frameOnCanvas && frame !== null) {
      context.drawImage(frame, 0, 0, backingWidth, backingHeight);
      state.framesDrawn++;
    }
  }

  // Audio starts at the first key or touch, as browsers require.
  let audio = null;
  let gain = null;
  const sources = new Set();
  let muted = null; // read from storage when first needed, not before the first frame
  let recording = null; // the samples queued since renderTones began, for its promise

  function isMuted() {
    if (muted === null) {
      muted = localStorage.getItem(mutedKey) === '1';
    }
    return muted;
  }

  // Opening the audio can take the browser tens of milliseconds: from a key or touch
  // it is left till the frame that shows the key's echo is out (the gesture still
  // counts then), so that no key waits for it.
  let audioSoon = false;
  function startAudioSoon() {
    if (quiet || audioSoon || (audio !== null && audio.state === 'running')) {
      return;
    }
    audioSoon = true;
    requestAnimationFrame(() => setTimeout(() => {
      audioSoon = false;
      startAudio();
    }, 0));
  }

  function startAudio() {
    if (quiet) {
      return;
    }
    if (audio === null) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) {
        return;
      }
      try {
        audio = new Context({ sampleRate: 48000, latencyHint: 'interactive' });
      } catch (e) {
        audio = new Context();
      }
      gain = audio.createGain();
      gain.gain.value = isMuted() ? 0 : 1;
      gain.connect(audio.destination);
    }
    if (audio.state === 'suspended') {
      audio.resume();
    }
  }

  const page = {
    quiet: quiet,
    sleep(ms, resume) {
      wakeUp = resume;
      if (ms >= 0) {
        timer = setTimeout(wake, ms);
      }
    },
    putRows(heap, pixels, first, count) {
      if (!state.ready) {
        // Fitted at the first frame, not before: the page's own layout is done by
        // then, while the program was compiled, and costs nothing more here.
        layout();
      }
      // Some ways of changing the ratio (a browser's own emulation) tell no one.
      if ((window.devicePixelRatio || 1) !== fittedRatio) {
        fit();
      }
      const rowBytes = frameWidth * 16 * 4;
      const bytes = new Uint8ClampedArray(heap.buffer, pixels + first * rowBytes, count * rowBytes);
      const rows = new ImageData(bytes, frameWidth, count * 16);
      // At the frame's own size the pixels go straight on (the canvas is the frame
      // then); else into the frame, and from there scaled.
      if (scale === 1) {
        context.putImageData(rows, 0, first * 16);
        frameOnCanvas = true;
      } else {
        frameStore().putImageData(rows, 0, first * 16);
        context.drawImage(frame, 0, first * 16, frameWidth, count * 16,
          0, first * 16 * scale, frameWidth * scale, count * 16 * scale);
      }
      state.framesDrawn++;
      if (!state.ready) {
        // Focused once the frame is out: the focus's events need not hold it up.
        canvas.focus({ preventScroll: true });
        state.ready = true;
        state.firstFrameMs = performance.now(); // from the navigation's start
        setTimeout(afterFirstFrame, 0);
      }
    },
    ended() {
      state.ended = true;
      const restart = document.getElementById('restart');
      restart.hidden = false;
      restart.focus();
    },
    audioRate() {
      return audio !== null && audio.state === 'running' ? audio.sampleRate : 0;
    },
    audioNow() {
      return audio !== null ? audio.currentTime * audio.sampleRate : 0;
    },
    queueAudio(samples, startSample) {
      const buffer = audio.createBuffer(1, samples.length, audio.sampleRate);
      buffer.copyToChannel(samples, 0);
      if (recording !== null) {
        recording.push(Float32Array.from(samples));
      }
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(gain);
      source.onended = () => sources.delete(source);
      sources.add(source);
      source.start(startSample / audio.sampleRate);
    },
    cutAudio() {
      for (const source of sources) {
        source.stop();
      }
      sources.clear();
    },
    tapeLine(stored, shown, total) {
      keep(tapeKey, stored + '\n');
      const line = document.createElement('p');
      line.textContent = shown;
      const log = document.getElementById('tape-log');
      log.appendChild(line);
      // Assistive technology reads the new lines; a long session need not keep them all.
      while (log.childElementCount > 200) {
        log.firstElementChild.remove();
      }
      document.getElementById('total').textContent = total;
    },
    tapeMark(stored) {
      keep(tapeKey, stored + '\n');
    },
    print(text) {
      const kept = localStorage.getItem(printsKey);
      store(printsKey, kept ? kept + '\f' + text : text);
      document.getElementById('print-page').textContent = text;
      try {
        window.print();
      } catch (e) {
        // A browser without printing keeps the page in the prints all the same.
      }
    },
    toggleFullScreen: toggleFullScreen,
  };

  // Appends to a kept text; storage that is full or refused loses the line, not the program.
  // Until the first frame is up, what is kept waits for it: storage's first use can
  // take milliseconds that the first frame should not.
  let keptBeforeFirstFrame = [];
  function keep(key, text) {
    if (keptBeforeFirstFrame !== null) {
      keptBeforeFirstFrame.push([key, text]);
      return;
    }
    store(key, (localStorage.getItem(key) || '') + text);
  }
  function afterFirstFrame() {
    const waiting = keptBeforeFirstFrame;
    keptBeforeFirstFrame = null;
    waiting.forEach(([key, text]) => keep(key, text));
    showMute();
  }
  function store(key, text) {
    try {
      localStorage.setItem(key, text);
    } catch (e) {
      console.warn('Tallyrex: cannot keep ' + key + ': ' + e);
    }
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
    canvas.focus({ preventScroll: true });
  }

  function download(name, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // Keys: the program says which it takes; those the browser must not act on.
  function modifiersOf(event) {
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.metaKey ? 8 : 0) | (altGraph ? 16 : 0);
  }

  // The context menu's Paste and Copy: a right button press puts a transparent text
  // box under the pointer, holding the selection's text, so that the browser's own
  // menu offers both; what it pastes there is typed, and the screen takes the focus back.
  const catcher = document.getElementById('menu-catcher');
  function dropCatcher() {
    catcher.classList.remove('armed');
    catcher.value = '';
    if (document.activeElement === catcher) {
      canvas.focus({ preventScroll: true });
    }
  }
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 2) {
      return;
    }
    const selected = call('tallyrex_selection', 'string', [], []);
    catcher.style.left = event.clientX - 16 + 'px';
    catcher.style.top = event.clientY - 16 + 'px';
    catcher.value = selected || ' ';
    catcher.classList.add('armed');
    // Else the press's own default would give the focus back to the screen.
    event.preventDefault();
    catcher.focus({ preventScroll: true });
    catcher.select();
  });
  catcher.addEventListener('blur', () => setTimeout(dropCatcher, 0));
  catcher.addEventListener('keydown', (event) => {
    dropCatcher();
    onKey(event);
  });

  function onKey(event) {
    startAudioSoon();
    // An input method at work: its text comes whole when composed.
    if (event.isComposing || event.keyCode === 229) {
      return;
    }
    if (call('tallyrex_key', 'number', ['string', 'string', 'number'],
      [event.code, event.key, modifiersOf(event)])) {
      event.preventDefault();
      wake();
    }
  }
  canvas.addEventListener('keydown', onKey);
  canvas.addEventListener('compositionend', (event) => {
    call('tallyrex_text', null, ['string'], [event.data || '']);
    wake();
  });
  document.addEventListener('paste', (event) => {
    const into = document.activeElement;
    if (into !== canvas && into !== catcher && into !== document.body) {
      return;
    }
    event.preventDefault();
    dropCatcher();
    call('tallyrex_paste', null, ['string'], [event.clipboardData.getData('text/plain')]);
    wake();
  });
  document.addEventListener('copy', (event) => {
    const text = call('tallyrex_selection', 'string', [], []);
    if (text) {
      event.clipboardData.setData('text/plain', text);
      event.preventDefault();
    }
  });

  // A drag selects a block of cells and copies it; a click alone selects nothing.
  let anchor = null;
  let selecting = false;
  function cellAt(event) {
    const box = canvas.getBoundingClientRect();
    const column = Math.floor((event.clientX - box.left) / box.width * columns) + 1;
    const row = Math.floor((event.clientY - box.top) / box.height * rows) + 1;
    return [Math.min(Math.max(row, 1), rows), Math.min(Math.max(column, 1), columns)];
  }
  canvas.addEventListener('pointerdown', (event) => {
    startAudioSoon();
    if (event.button !== 0) {
      return;
    }
    canvas.focus({ preventScroll: true });
    anchor = cellAt(event);
    selecting = false;
    call('tallyrex_unselect', null, [], []);
    if (event.pointerType === 'mouse') {
      canvas.setPointerCapture(event.pointerId);
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    if (anchor === null || (event.buttons & 1) === 0) {
      return;
    }
    const [row, column] = cellAt(event);
    if (selecting || row !== anchor[0] || column !== anchor[1]) {
      selecting = true;
      call('tallyrex_select', null, ['number', 'number', 'number', 'number'], [anchor[0], anchor[1], row, column]);
    }
  });
  canvas.addEventListener('pointerup', () => {
    if (anchor !== null && selecting) {
      // The copy event takes the selection's text (the handler above).
      if (!document.execCommand('copy') && navigator.clipboard) {
        const text = call('tallyrex_selection', 'string', [], []);
        if (text) {
          navigator.clipboard.writeText(text).catch(() => {});
        }
      }
    }
    anchor = null;
  });
  canvas.addEventListener('pointercancel', () => {
    anchor = null;
  });

  canvas.addEventListener('focus', () => {
    call('tallyrex_focus', null, ['number'], [1]);
    wake();
  });
  canvas.addEventListener('blur', () => {
    call('tallyrex_focus', null, ['number'], [0]);
    wake();
  });
  document.addEventListener('visibilitychange', () => {
    call('tallyrex_visible', null, ['number'], [document.hidden ? 0 : 1]);
    wake();
  });
  window.addEventListener('resize', fit);
  // A change of the device pixel ratio (zoom, another monitor) need not resize the window.
  function watchRatio() {
    const ratio = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    ratio.addEventListener('change', () => {
      fit();
      watchRatio();
    }, { once: true });
  }
  watchRatio();

  // The touch keypad types as the keys would.
  const keypad = document.getElementById('keypad');
  function showKeypad() {
    document.body.classList.add('touched');
    layout();
  }
  let keypadHeight = '0px'; // the stylesheet's own until the keypad shows
  function layout() {
    const shown = getComputedStyle(keypad).display !== 'none';
    const height = shown ? keypad.offsetHeight + 'px' : '0px';
    // Set only when it changes: setting it asks for the page's layout anew, and the
    // first frame would wait for it.
    if (height !== keypadHeight) {
      keypadHeight = height;
      document.documentElement.style.setProperty('--keypad-height', height);
    }
    fit();
  }
  window.addEventListener('touchstart', showKeypad, { once: true, passive: true });
  window.matchMedia('(pointer: coarse)').addEventListener('change', layout);
  keypad.addEventListener('pointerdown', startAudioSoon);
  keypad.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-key]');
    if (button === null) {
      return;
    }
    const key = button.dataset.key;
    const named = key.length > 1;
    call('tallyrex_key', 'number', ['string', 'string', 'number'], [named ? key : '', key, 0]);
    // The screen keeps the focus, and with it the cursor's blink and the keyboard.
    canvas.focus({ preventScroll: true });
    wake();
  });

  // The controls.
  document.getElementById('download-tape').addEventListener('click', () => {
    download('tape.txt', localStorage.getItem(tapeKey) || '');
  });
  document.getElementById('clear-tape').addEventListener('click', () => {
    localStorage.removeItem(tapeKey);
    canvas.focus({ preventScroll: true });
  });
  document.getElementById('download-prints').addEventListener('click', () => {
    download('prints.txt', localStorage.getItem(printsKey) || '');
  });
  const mute = document.getElementById('mute');
  function showMute() {
    mute.setAttribute('aria-pressed', isMuted() ? 'true' : 'false');
    mute.textContent = isMuted() ? 'Sound off' : 'Mute';
  }
  mute.addEventListener('click', () => {
    muted = !isMuted();
    store(mutedKey, muted ? '1' : '0');
    if (gain !== null) {
      gain.gain.value = muted ? 0 : 1;
    }
    showMute();
  });
  if (quiet) {
    mute.hidden = true;
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
  document.getElementById('restart').addEventListener('click', () => location.reload());

  // For tests: the samples of the tones that typing these calculation lines makes,
  // as they are queued for the audio (at its rate, 48000 Hz where the browser allows).
  state.renderTones = function (lines) {
    startAudio();
    recording = [];
    for (const line of lines) {
      for (const character of line) {
        call('tallyrex_key', 'number', ['string', 'string', 'number'], ['', character, 0]);
      }
      call('tallyrex_key', 'number', ['string', 'string', 'number'], ['Enter', 'Enter', 0]);
    }
    wake();
    return new Promise((resolve) => {
      const settle = () => {
        if (sources.size > 0 || recording.length === 0) {
          setTimeout(settle, 50);
          return;
        }
        const parts = recording;
        recording = null;
        const all = new Float32Array(parts.reduce((sum, part) => sum + part.length, 0));
        let at = 0;
        for (const part of parts) {
          all.set(part, at);
          at += part.length;
        }
        resolve(all);
      };
      setTimeout(settle, 50);
    });
  };

  window.Module = {
    page: page,
    // The module index.html began to compile at once.
    instantiateWasm(imports, receive) {
      window.tallyrexWasm.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance), (error) => console.error('Tallyrex cannot start: ' + error));
      return {};
    },
    onRuntimeInitialized() {
      running = true;
      state.initMs = performance.now();
    },
    printErr(text) {
      console.warn(text);
    },
  };

  // The program only once Module is there for it (an async script of the page's own
  // could run before this one).
  const program = document.createElement('script');
  program.src = 'tallyrex.js';
  program.async = true;
  document.body.appendChild(program);
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    });
  }
})();
