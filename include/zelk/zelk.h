/* Zelk movie library: the public C interface. */
#ifndef ZELK_ZELK_H
#define ZELK_ZELK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ZELK_ALIGN16 alignas(16)
extern "C" {
#else
#define ZELK_ALIGN16 _Alignas(16)
#endif

/* Open flags: the caller's bits and the bits that the open or the run time add. */
#define ZELK_OPEN_START_OFFSET 0x00000020u /* startOffset is given (ZelkSetFileOffset) */
#define ZELK_OPEN_KEEP_SERVICES                                                             \
  0x00000040u                         /* keep the sound and IO threads after the last close \
                                       */
#define ZELK_OPEN_LOOPING 0x00000080u /* run time: playback continues at frame 1 next */
#define ZELK_OPEN_NO_FRAME_BUFFERS 0x00000400u /* the caller provides the decoded frame buffers */
#define ZELK_OPEN_FRAME_RATE 0x00001000u       /* frame rate override is given (ZelkSetFrameRate) */
#define ZELK_OPEN_PRELOAD 0x00002000u          /* read the whole movie into memory at the open */
#define ZELK_OPEN_TRACKS 0x00004000u           /* track request is given (ZelkSetSoundTracks) */
#define ZELK_OPEN_NO_LUMA_LENGTH 0x00008000u   /* added for versions 'f', 'g', 'h' */
#define ZELK_OPEN_SWAPPED_CHROMA 0x00010000u   /* added for versions 'f', 'g' */
#define ZELK_OPEN_GREY 0x00020000u             /* skip chroma */
#define ZELK_OPEN_NEVER_SKIP 0x00080000u       /* never skip a conversion for lateness */
#define ZELK_OPEN_ALPHA 0x00100000u    /* decode the alpha plane (kept only if the file has it) */
#define ZELK_OPEN_NO_FILL 0x00200000u  /* do not fill the IO buffer during the open */
#define ZELK_OPEN_SIMULATE 0x00400000u /* simulateRate is given (ZelkSetSimulate) */
#define ZELK_OPEN_FILE_HANDLE 0x00800000u      /* name is the caller's open file descriptor */
#define ZELK_OPEN_IO_BUFFER_SIZE 0x01000000u   /* ioBufferSize is given (ZelkSetIoBufferSize) */
#define ZELK_OPEN_IO_PROVIDER 0x02000000u      /* providerOpen is given (ZelkSetIoProvider) */
#define ZELK_OPEN_FROM_MEMORY 0x04000000u      /* name points at a complete movie in memory */
#define ZELK_OPEN_NO_BACKGROUND_IO 0x08000000u /* no background IO thread for this movie */
#define ZELK_OPEN_SCALE_MASK 0x70000000u       /* scaling mode override, bits 28 to 30 */
#define ZELK_OPEN_SCALE_SHIFT 28

/* The leading fields of an open movie, which callers read directly. The library's record continues
   after them. */
typedef struct ZelkMovieHead {
  uint32_t width;  /* displayed width (doubled when the scaling mode doubles it) */
  uint32_t height; /* displayed height */
  uint32_t frameCount;
  uint32_t frameNum;     /* current frame, from 1 */
  uint32_t prevFrameNum; /* the frame number before the last frame change */
  uint32_t frameRate;    /* frame rate in use: frameRate / frameRateDiv frames per second */
  uint32_t frameRateDiv;
  uint32_t readError; /* 1 once the IO provider reported a read error */
  uint32_t openFlags; /* ZELK_OPEN_* bits in use, including those the open added. The IO thread
                         clears ZELK_OPEN_LOOPING: a caller sets it with an atomic or
                         (__atomic_fetch_or, std::atomic_ref) and reads the flags atomically. */
} ZelkMovieHead;

typedef ZelkMovieHead* HZELK;

/* The IO provider: a record of reader operations that a provider open fills, the handle's
   callbacks, and counters shared by both sides. A caller installs its own provider with
   ZELK_OPEN_IO_PROVIDER and ZelkSetIoProvider. */
typedef struct IoProvider IoProvider;

#define ZELK_IO_CONTINUE 0xFFFFFFFFu /* ReadHeader offset: go on where the last read stopped */
#define ZELK_IO_SUSPEND 0x00000001u  /* BackgroundControl request bits */
#define ZELK_IO_RESUME 0x00000002u
#define ZELK_IO_AT_ONCE 0x80000000u
#define ZELK_IO_PROVIDER_AREA_SIZE 512

struct IoProvider {
  /* Filled by the provider's open. */
  uint32_t (*ReadHeader)(IoProvider* io, uint32_t offset, void* dest, uint32_t size);
  uint32_t (*ReadFrame)(IoProvider* io, uint32_t frameNum, uint32_t offset, void* dest,
                        uint32_t size);
  uint32_t (*GetBufferSize)(IoProvider* io, uint32_t wanted);
  void (*SetInfo)(IoProvider* io, void* buffer, uint32_t size, uint32_t movieLength,
                  uint32_t simulateRate);
  int32_t (*Idle)(IoProvider* io); /* bytes read; 0 = nothing to do; -1 = IO lock busy */
  void (*Close)(IoProvider* io);
  uint32_t (*BackgroundControl)(IoProvider* io, uint32_t request); /* returns suspended */
  /* Filled by the handle. */
  HZELK owner; /* the movie holding this record; null during the provider's open */
  void (*LockIo)(IoProvider* io);
  int (*TryLockIo)(IoProvider* io);
  void (*UnlockIo)(IoProvider* io);
  void (*YieldIo)(IoProvider* io);
  void (*Throttle)(IoProvider* io, uint32_t bytes, uint32_t startMs);
  uint32_t (*Milliseconds)(void);
  void (*ReadNotify)(void* dest, uint32_t bytes); /* optional; the handle leaves it empty */
  uint32_t (*AtomicAdd)(uint32_t* counter, int32_t delta); /* returns the previous value */
  /* Counters. */
  uint32_t readError;
  uint32_t reading;
  uint32_t bytesRead;
  uint32_t foregroundBusy;
  uint32_t readMs;
  uint32_t frameReadMs;
  uint32_t idleReadMs;
  uint32_t busyReadMs;
  uint32_t bufferSize;
  uint32_t bufferHighWater;
  uint32_t bufferUsable;
  uint32_t bufferUsed;
  uint32_t suspended;
  /* The provider's own fields. */
  ZELK_ALIGN16 unsigned char providerArea[ZELK_IO_PROVIDER_AREA_SIZE];
};

/* Provider open: fills the seven operations; 1 on success, 0 on failure (it may set its own
   last-error text first). */
typedef int (*ZelkIoProviderOpen)(IoProvider* io, const void* name, uint32_t openFlags);

/* Sound back ends. A system function (installer) takes one pointer-sized argument and returns
   the per-track open function, or null when the back end cannot work here. */
typedef struct AudioTrack AudioTrack;
typedef int (*ZelkSoundOpen)(AudioTrack* track, uint32_t deviceRate, uint32_t bits,
                             uint32_t channels, uint32_t openFlags, HZELK movie);
typedef ZelkSoundOpen (*ZelkSoundSystem)(void* param);

/* Opening and closing. name is a file name, or with ZELK_OPEN_FILE_HANDLE a file descriptor
   cast to a pointer, or with ZELK_OPEN_FROM_MEMORY a movie in memory, or with
   ZELK_OPEN_IO_PROVIDER whatever the caller's provider expects. Null on failure; see
   ZelkGetError. */
HZELK ZelkOpenMovie(const void* name, uint32_t flags);
void ZelkCloseMovie(HZELK movie);

/* Pending options, consumed by the next ZelkOpenMovie when it is given the matching flag. They
   are process-wide, not per thread: any thread may set them, and an open takes them all at once,
   so concurrent opens are safe, but a value set for one thread's open may be taken by another
   thread's open that starts first. Set them and open on one thread (or one at a time) when
   several threads open movies. The track request stays pending until an open has made its
   movie's memory. */
void ZelkSetFileOffset(uint64_t offset);
void ZelkSetFrameRate(uint32_t rate, uint32_t rateDiv);
void ZelkSetIoBufferSize(uint32_t bytes);
void ZelkSetSimulate(uint32_t bytesPerSecond);
void ZelkSetSoundTracks(uint32_t count, const uint32_t* ids); /* at most 32 ids */
void ZelkSetIoProvider(ZelkIoProviderOpen providerOpen);

/* Chooses the sound back end; 1 when a per-track open function is installed afterwards. */
int ZelkSetSoundSystem(ZelkSoundSystem systemOpen, void* param);

/* The null back end, for tools that want a movie's sound without a device: it accepts every
   track, plays nothing and leaves the decoded sound in the tracks' rings for ZelkDrainSound.
   Its tracks are fed from the caller's thread. Installs it as ZelkSetSoundSystem does. */
int ZelkUseNullSound(void);
/* The sound back ends built into this library, by name ("dsound", "waveout", "xaudio2", "sdl2",
   "null"): index from 0, null past the last. The first is this platform's default. */
const char* ZelkSoundBackEndName(uint32_t index);
/* The name of the back end that the player's sound-output number selects: 1 waveOut, 2 XAudio2,
   any other number (or one whose back end is not built here) the platform's default. */
const char* ZelkSoundBackEndForNumber(int32_t number);
/* Installs the back end of that name (null: the platform's default) as ZelkSetSoundSystem does;
   0 when no such back end is built here or it cannot work on this machine. Call before opening
   movies, from any thread. */
int ZelkUseSoundBackEnd(const char* name);
/* Receives the decoded 16-bit PCM (interleaved, little-endian) of playing track `track`
   (position in playing order), in order. */
typedef void (*ZelkSoundSink)(void* context, uint32_t track, const uint8_t* pcm, uint32_t bytes);
/* Hands every byte that the decode put in the playing tracks' rings to sink and empties them.
   For a movie on the null back end; call between frames, so that no ring overflows. */
void ZelkDrainSound(HZELK movie, ZelkSoundSink sink, void* context);

/* Playback clock. Times are milliseconds of the library's clock. */
/* 1 = too early (or paused): do not decode the next frame yet; 0 = go ahead. */
int ZelkShouldWait(HZELK movie);
/* 1 = the current frame is late enough to skip its conversion. probeOnly: answer only, without
   counting the frame as skipped. */
int ZelkLateTest(HZELK movie, int probeOnly);
/* The next frame becomes current; after the last, frame 1. Refused while a decode is in flight. */
void ZelkAdvanceFrame(HZELK movie);
/* Pauses (pause != 0) or resumes; the clock goes on where it stopped. Returns the new state. */
int ZelkPause(HZELK movie, int pause);

/* Figures over about the last second of playback. */
typedef struct RealtimeStats {
  uint32_t frameNum; /* the frame last finished */
  uint32_t frameRate;
  uint32_t frameRateDiv;
  uint32_t frames;   /* finished frames in the window */
  uint32_t windowMs; /* time the window's frames took; at least 1 */
  uint32_t videoMs;
  uint32_t audioMs;
  uint32_t frameReadMs;
  uint32_t idleReadMs;
  uint32_t busyReadMs;
  uint32_t blitMs;
  uint32_t bufferUsable;
  uint32_t bufferUsed;
  uint32_t dataRate; /* bytes per second that the window's frames need */
} RealtimeStats;

/* Figures over the whole run so far. */
typedef struct PlaybackSummary {
  uint32_t width;
  uint32_t height;
  uint32_t totalMs;
  uint32_t fileFrameRate;
  uint32_t fileFrameRateDiv;
  uint32_t frameRate;
  uint32_t frameRateDiv;
  uint32_t openMs;
  uint32_t frameCount;
  uint32_t framesPlayed;
  uint32_t skippedFrames; /* always 0: every frame is decoded, only conversions are skipped */
  uint32_t skippedBlits;
  uint32_t soundSkips;
  uint32_t blitMs;
  uint32_t frameReadMs;
  uint32_t videoMs;
  uint32_t audioMs;
  uint32_t idleReadMs;
  uint32_t busyReadMs;
  uint32_t readSpeed; /* bytes per second of the reader */
  uint32_t slowestFrameMs;
  uint32_t secondSlowestMs;
  uint32_t slowestFrame;
  uint32_t secondSlowestFrame;
  uint32_t averageDataRate;
  uint32_t averageFrameSize;
  uint32_t totalMemory;
  uint32_t ioBufferSize;
  uint32_t ioHighWater;
  uint32_t peakDataRate;
  uint32_t peakFrame; /* first frame of the busiest second, from 1 */
} PlaybackSummary;

void ZelkGetRealtime(HZELK movie, RealtimeStats* stats);
void ZelkGetSummary(HZELK movie, PlaybackSummary* summary);

/* Async decode threads 0 to 7, started on demand and kept for the life of the process. */
int ZelkStartAsyncThread(uint32_t threadNumber);
/* Starts decoding the current frame: the whole frame on threadA when threadB is 0, else the luma
   on threadA and the rest on threadB. 1 when a part is in flight. */
int ZelkDecodeFrameAsync(HZELK movie, uint32_t threadA, uint32_t threadB);
/* Waits for the parts in flight and finishes the frame: its picture becomes current. Returns 1;
   0 with "Out of memory." when a decode thread could not get the memory for the frame, whose
   picture is then not made (the frame before stays current; the next frame may succeed). */
int ZelkDecodeFrameWait(HZELK movie);

/* Changed rectangles of the shown frame, in displayed pixels. */
typedef struct ZelkRect {
  int32_t x, y, width, height;
} ZelkRect;

/* Display-buffer flags that ZelkGetDirtyRects reads, besides the never-skip bit (0x80000). */
#define BufferDirect 0x04000000u    /* the conversion wrote into the visible surface */
#define BufferStretched 0x08000000u /* the window copy stretches: one bounding rectangle */

/* Finds the rectangles to copy for the frame last converted: at most eight, sorted top to bottom
   and left to right, computed once per decoded frame and kept with the movie (ZelkDirtyRects).
   Returns their number, 0 when nothing needs copying. */
int32_t ZelkGetDirtyRects(HZELK movie, uint32_t bufferFlags);
/* The movie's rectangles from the last ZelkGetDirtyRects; null for no movie. */
const ZelkRect* ZelkDirtyRects(HZELK movie);

/* Frame conversion. */
/* Destination layouts (flags & ConvertFormatMask). Channel positions are for the pixel read as
   a little-endian integer of its size. */
typedef enum PixelFormat {
  Pal332 = 0,   /* 1 byte: colour-cube index R 0-2, G 3-5, B 6-7 */
  Rgb24 = 1,    /* 3 bytes: B, G, R in memory */
  Bgr24 = 2,    /* 3 bytes: R, G, B in memory */
  Xrgb32 = 3,   /* R 16-23, G 8-15, B 0-7, top byte zero */
  Xbgr32 = 4,   /* B 16-23, G 8-15, R 0-7, top byte zero */
  Argb32 = 5,   /* A 24-31, R 16-23, G 8-15, B 0-7 */
  Abgr32 = 6,   /* A 24-31, B 16-23, G 8-15, R 0-7 */
  Argb4444 = 7, /* A 12-15, R 8-11, G 4-7, B 0-3 */
  Argb1555 = 8, /* A 15, R 10-14, G 5-9, B 0-4 */
  Xrgb1555 = 9, /* R 10-14, G 5-9, B 0-4, bit 15 zero */
  Rgb565 = 10,  /* R 11-15, G 5-10, B 0-4 */
  Rgb655 = 11,  /* R 10-15, G 5-9, B 0-4 */
  Rgb664 = 12,  /* R 10-15, G 4-9, B 0-3 */
  YUY2 = 13,    /* packed pairs Y0, U, Y1, V */
  UYVY = 14,    /* packed pairs U, Y0, V, Y1 */
  YV12 = 15     /* planar: Y plane, then V plane, then U plane */
} PixelFormat;

/* Conversion flag word. */
#define ConvertFormatMask 0x0000000Fu
#define ConvertShowAlpha 0x00000800u  /* alpha plane as brightness, luma as alpha */
#define ConvertSwapChroma 0x00010000u /* the two chroma planes are stored the other way round */
#define ConvertGrey 0x00020000u       /* read no chroma: every chroma sample is 128 */
#define ConvertNeverSkip 0x00080000u  /* never drop the conversion of a late frame */
#define ConvertScaleMask 0x70000000u  /* scaling mode 0..7 in bits 28 to 30 */
#define ConvertScaleShift 28
#define ConvertAll 0x80000000u /* convert every pixel, ignore the change map */

/* The movie's open flags that every conversion ORs in: scaling mode, swapped chroma, grey. */
#define ConvertMovieFlagsMask 0x70030000u

/* Converts the current decoded frame into the caller's buffer: width x height displayed pixels
   from the top-left corner, in the PixelFormat of flags & ConvertFormatMask with the Convert*
   bits. A negative destPitch means a bottom-up buffer whose lowest address is dest. Returns 1
   when the frame was found late (the conversion was then dropped unless never-skip is set), 0
   otherwise, also when the arguments are unusable. */
int32_t ZelkConvertFrame(HZELK movie, void* dest, int32_t destPitch, uint32_t destHeight,
                         uint32_t width, uint32_t height, uint32_t flags);

/* Last-error text of the library: at most 255 characters, one text for the whole process (the
   last call that set it wins), which any thread may set and read. ZelkGetError returns a copy
   that belongs to the calling thread and stays valid until that thread calls it again. */
const char* ZelkGetError(void);
void ZelkSetError(const char* text);

#ifdef __cplusplus
}
#endif

#endif /* ZELK_ZELK_H */
