/* Zelk movie library: the public C interface. */
#ifndef ZELK_ZELK_H
#define ZELK_ZELK_H

#include <stddef.h>
#include <stdint.h>

/* ZELK_API marks every call of the library. On Windows it imports the calls from zelk.dll; a
   program that links the static library defines ZELK_STATIC before including this header, and the
   library's own build defines ZELK_BUILDING_DLL. On ELF systems the shared library exports these
   calls and nothing else. */
#if defined(_WIN32)
#if defined(ZELK_STATIC)
#define ZELK_API
#elif defined(ZELK_BUILDING_DLL)
#define ZELK_API __declspec(dllexport)
#else
#define ZELK_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) && __GNUC__ >= 4
#define ZELK_API __attribute__((visibility("default")))
#else
#define ZELK_API
#endif

/* 16-byte alignment of the provider's own area, in every language mode this header supports. */
#if defined(__cplusplus)
#define ZELK_ALIGN16 alignas(16)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZELK_ALIGN16 _Alignas(16)
#elif defined(_MSC_VER)
#define ZELK_ALIGN16 __declspec(align(16))
#else
#define ZELK_ALIGN16 __attribute__((aligned(16)))
#endif

#ifdef __cplusplus
extern "C" {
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
typedef struct ZelkIoProvider ZelkIoProvider;

#define ZELK_IO_CONTINUE 0xFFFFFFFFu /* ReadHeader offset: go on where the last read stopped */
#define ZELK_IO_SUSPEND 0x00000001u  /* BackgroundControl request bits */
#define ZELK_IO_RESUME 0x00000002u
#define ZELK_IO_AT_ONCE 0x80000000u
#define ZELK_IO_PROVIDER_AREA_SIZE 512

struct ZelkIoProvider {
  /* Filled by the provider's open. */
  uint32_t (*ReadHeader)(ZelkIoProvider* io, uint32_t offset, void* dest, uint32_t size);
  uint32_t (*ReadFrame)(ZelkIoProvider* io, uint32_t frameNum, uint32_t offset, void* dest,
                        uint32_t size);
  uint32_t (*GetBufferSize)(ZelkIoProvider* io, uint32_t wanted);
  void (*SetInfo)(ZelkIoProvider* io, void* buffer, uint32_t size, uint32_t movieLength,
                  uint32_t simulateRate);
  int32_t (*Idle)(ZelkIoProvider* io); /* bytes read; 0 = nothing to do; -1 = IO lock busy */
  void (*Close)(ZelkIoProvider* io);
  uint32_t (*BackgroundControl)(ZelkIoProvider* io, uint32_t request); /* returns suspended */
  /* Filled by the handle. */
  HZELK owner; /* the movie holding this record; null during the provider's open */
  void (*LockIo)(ZelkIoProvider* io);
  int (*TryLockIo)(ZelkIoProvider* io);
  void (*UnlockIo)(ZelkIoProvider* io);
  void (*YieldIo)(ZelkIoProvider* io);
  void (*Throttle)(ZelkIoProvider* io, uint32_t bytes, uint32_t startMs);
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
typedef int (*ZelkIoProviderOpen)(ZelkIoProvider* io, const void* name, uint32_t openFlags);

/* Sound back ends. A system function (installer) takes one pointer-sized argument and returns
   the per-track open function, or null when the back end cannot work here. */
typedef struct ZelkAudioTrack ZelkAudioTrack;
typedef int (*ZelkSoundOpen)(ZelkAudioTrack* track, uint32_t deviceRate, uint32_t bits,
                             uint32_t channels, uint32_t openFlags, HZELK movie);
typedef ZelkSoundOpen (*ZelkSoundSystem)(void* param);

/* Opening and closing. name is a file name, or with ZELK_OPEN_FILE_HANDLE a file descriptor
   cast to a pointer, or with ZELK_OPEN_FROM_MEMORY a movie in memory, or with
   ZELK_OPEN_IO_PROVIDER whatever the caller's provider expects. Null on failure; see
   ZelkGetError. */
ZELK_API HZELK ZelkOpenMovie(const void* name, uint32_t flags);
ZELK_API void ZelkCloseMovie(HZELK movie);

/* Pending options, consumed by the next ZelkOpenMovie when it is given the matching flag. They
   are process-wide, not per thread: any thread may set them, and an open takes them all at once,
   so concurrent opens are safe, but a value set for one thread's open may be taken by another
   thread's open that starts first. Set them and open on one thread (or one at a time) when
   several threads open movies. The track request stays pending until an open has made its
   movie's memory. */
ZELK_API void ZelkSetFileOffset(uint64_t offset);
ZELK_API void ZelkSetFrameRate(uint32_t rate, uint32_t rateDiv);
ZELK_API void ZelkSetIoBufferSize(uint32_t bytes);
ZELK_API void ZelkSetSimulate(uint32_t bytesPerSecond);
ZELK_API void ZelkSetSoundTracks(uint32_t count, const uint32_t* ids); /* at most 32 ids */
ZELK_API void ZelkSetIoProvider(ZelkIoProviderOpen providerOpen);

/* Chooses the sound back end; 1 when a per-track open function is installed afterwards. */
ZELK_API int ZelkSetSoundSystem(ZelkSoundSystem systemOpen, void* param);

/* The null back end, for tools that want a movie's sound without a device: it accepts every
   track, plays nothing and leaves the decoded sound in the tracks' rings for ZelkDrainSound.
   Its tracks are fed from the caller's thread. Installs it as ZelkSetSoundSystem does. */
ZELK_API int ZelkUseNullSound(void);
/* The sound back ends built into this library, by name ("dsound", "waveout", "xaudio2", "sdl2",
   "null"): index from 0, null past the last. The first is this platform's default. */
ZELK_API const char* ZelkSoundBackEndName(uint32_t index);
/* The name of the back end that the player's sound-output number selects: 1 waveOut, 2 XAudio2,
   any other number (or one whose back end is not built here) the platform's default. */
ZELK_API const char* ZelkSoundBackEndForNumber(int32_t number);
/* Installs the back end of that name (null: the platform's default) as ZelkSetSoundSystem does;
   0 when no such back end is built here or it cannot work on this machine. Call before opening
   movies, from any thread. */
ZELK_API int ZelkUseSoundBackEnd(const char* name);
/* Receives the decoded 16-bit PCM (interleaved, little-endian) of playing track `track`
   (position in playing order), in order. */
typedef void (*ZelkSoundSink)(void* context, uint32_t track, const uint8_t* pcm, uint32_t bytes);
/* Hands every byte that the decode put in the playing tracks' rings to sink and empties them.
   For a movie on the null back end; call between frames, so that no ring overflows. */
ZELK_API void ZelkDrainSound(HZELK movie, ZelkSoundSink sink, void* context);
/* Moves the decoded sound of every playing track into its device, as far as the device takes it.
   The sound thread does this for movies it serves (the call then does nothing while the thread
   is inside the movie); a movie fed from the playback calls is fed by them. Call from the
   playback thread or the sound thread. */
ZELK_API void ZelkPumpSound(HZELK movie);
/* Switches every playing track's device on (on != 0) or off; switching off empties the tracks'
   rings. 1 when a device is on afterwards. Playback thread only. */
ZELK_API int ZelkSetSoundOnOff(HZELK movie, int on);
/* The position in playing order of the playing track with this id, or -1. Any thread. */
ZELK_API int32_t ZelkFindPlayingTrack(HZELK movie, uint32_t trackId);
/* Routes a playing track to speakers: its (left, right, left, ...) channels to speakers[0],
   speakers[1], ... (speaker numbers 0 to 7, at most 8 entries). Only back ends with speaker
   routing act on it. Playback thread only. */
ZELK_API void ZelkSetSpeakerVolumes(HZELK movie, uint32_t trackId, const uint32_t* speakers,
                                    uint32_t count);

/* Playback clock. Times are milliseconds of the library's clock. */
/* 1 = too early (or paused): do not decode the next frame yet; 0 = go ahead. */
ZELK_API int ZelkShouldWait(HZELK movie);
/* 1 = the current frame is late enough to skip its conversion. probeOnly: answer only, without
   counting the frame as skipped. */
ZELK_API int ZelkLateTest(HZELK movie, int probeOnly);
/* The next frame becomes current; after the last, frame 1. Refused while a decode is in flight. */
ZELK_API void ZelkAdvanceFrame(HZELK movie);
/* Pauses (pause != 0) or resumes; the clock goes on where it stopped. Returns the new state. */
ZELK_API int ZelkPause(HZELK movie, int pause);

/* Figures over about the last second of playback. */
typedef struct ZelkRealtimeStats {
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
} ZelkRealtimeStats;

/* Figures over the whole run so far. */
typedef struct ZelkPlaybackSummary {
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
} ZelkPlaybackSummary;

ZELK_API void ZelkGetRealtime(HZELK movie, ZelkRealtimeStats* stats);
ZELK_API void ZelkGetSummary(HZELK movie, ZelkPlaybackSummary* summary);

/* Async decode threads 0 to 7, kept for the life of the process once started. They do not start
   on their own: start each thread that ZelkDecodeFrameAsync will name first (0 with an error text
   when it runs already or cannot start). For decoding without threads, see ZelkDecodeFrame. Any
   thread. */
ZELK_API int ZelkStartAsyncThread(uint32_t threadNumber);
/* Starts decoding the current frame: the whole frame on threadA when threadB is 0, else the luma
   on threadA and the rest on threadB. 1 when a part is in flight; 0 when nothing could start,
   with the reason in ZelkGetError ("Invalid thread number." for a thread that is not running):
   the picture then stays as it was. */
ZELK_API int ZelkDecodeFrameAsync(HZELK movie, uint32_t threadA, uint32_t threadB);
/* Waits for the parts in flight and finishes the frame: its picture becomes current. Returns 1;
   0 with "Out of memory." when a decode thread could not get the memory for the frame, whose
   picture is then not made (the frame before stays current; the next frame may succeed). A frame
   whose packet could not be read (readError) leaves the frame before current too. */
ZELK_API int ZelkDecodeFrameWait(HZELK movie);
/* Decodes the current frame on the caller's thread and finishes it, as ZelkDecodeFrameAsync and
   ZelkDecodeFrameWait together do: its picture becomes current. 1 on success (also when the frame
   was decoded already); 0 on a read error (readError is then set) or when a decode is in flight,
   with the reason in ZelkGetError. Call from the thread that drives the movie. */
ZELK_API int ZelkDecodeFrame(HZELK movie);

/* Changed rectangles of the shown frame, in displayed pixels. */
typedef struct ZelkRect {
  int32_t x, y, width, height;
} ZelkRect;

/* Display-buffer flags that ZelkGetDirtyRects reads, besides the never-skip bit (0x80000). */
#define ZELK_BUFFER_DIRECT 0x04000000u    /* the conversion wrote into the visible surface */
#define ZELK_BUFFER_STRETCHED 0x08000000u /* the window copy stretches: one bounding rectangle */

/* Finds the rectangles to copy for the frame last converted: at most eight, sorted top to bottom
   and left to right, computed once per decoded frame and kept with the movie (ZelkDirtyRects).
   Returns their number, 0 when nothing needs copying. */
ZELK_API int32_t ZelkGetDirtyRects(HZELK movie, uint32_t bufferFlags);
/* The movie's rectangles from the last ZelkGetDirtyRects; null for no movie. */
ZELK_API const ZelkRect* ZelkDirtyRects(HZELK movie);

/* Frame conversion. */
/* Destination layouts (flags & ZELK_CONVERT_FORMAT_MASK). Channel positions are for the pixel read
   as a little-endian integer of its size. */
typedef enum ZelkPixelFormat {
  ZELK_PAL332 = 0,   /* 1 byte: colour-cube index R 0-2, G 3-5, B 6-7 */
  ZELK_RGB24 = 1,    /* 3 bytes: B, G, R in memory */
  ZELK_BGR24 = 2,    /* 3 bytes: R, G, B in memory */
  ZELK_XRGB32 = 3,   /* R 16-23, G 8-15, B 0-7, top byte zero */
  ZELK_XBGR32 = 4,   /* B 16-23, G 8-15, R 0-7, top byte zero */
  ZELK_ARGB32 = 5,   /* A 24-31, R 16-23, G 8-15, B 0-7 */
  ZELK_ABGR32 = 6,   /* A 24-31, B 16-23, G 8-15, R 0-7 */
  ZELK_ARGB4444 = 7, /* A 12-15, R 8-11, G 4-7, B 0-3 */
  ZELK_ARGB1555 = 8, /* A 15, R 10-14, G 5-9, B 0-4 */
  ZELK_XRGB1555 = 9, /* R 10-14, G 5-9, B 0-4, bit 15 zero */
  ZELK_RGB565 = 10,  /* R 11-15, G 5-10, B 0-4 */
  ZELK_RGB655 = 11,  /* R 10-15, G 5-9, B 0-4 */
  ZELK_RGB664 = 12,  /* R 10-15, G 4-9, B 0-3 */
  ZELK_YUY2 = 13,    /* packed pairs Y0, U, Y1, V */
  ZELK_UYVY = 14,    /* packed pairs U, Y0, V, Y1 */
  ZELK_YV12 = 15     /* planar: Y plane, then V plane, then U plane */
} ZelkPixelFormat;

/* Conversion flag word. */
#define ZELK_CONVERT_FORMAT_MASK 0x0000000Fu
#define ZELK_CONVERT_SHOW_ALPHA 0x00000800u /* alpha plane as brightness, luma as alpha */
#define ZELK_CONVERT_SWAP_CHROMA \
  0x00010000u                         /* the two chroma planes are stored the other way round */
#define ZELK_CONVERT_GREY 0x00020000u /* read no chroma: every chroma sample is 128 */
#define ZELK_CONVERT_NEVER_SKIP 0x00080000u /* never drop the conversion of a late frame */
#define ZELK_CONVERT_SCALE_MASK 0x70000000u /* scaling mode 0..7 in bits 28 to 30 */
#define ZELK_CONVERT_SCALE_SHIFT 28
#define ZELK_CONVERT_ALL 0x80000000u /* convert every pixel, ignore the change map */

/* The movie's open flags that every conversion ORs in: scaling mode, swapped chroma, grey. */
#define ZELK_CONVERT_MOVIE_FLAGS_MASK 0x70030000u

/* Converts the current decoded frame into the caller's buffer: width x height displayed pixels
   from the top-left corner, in the ZelkPixelFormat of flags & ZELK_CONVERT_FORMAT_MASK with the
   ZELK_CONVERT_* bits. A negative destPitch means a bottom-up buffer whose lowest address is dest.
   Returns 1 when the frame was found late (the conversion was then dropped unless never-skip is
   set), 0 otherwise, also when the arguments are unusable. */
ZELK_API int32_t ZelkConvertFrame(HZELK movie, void* dest, int32_t destPitch, uint32_t destHeight,
                                  uint32_t width, uint32_t height, uint32_t flags);

/* The library's version, "MAJOR.MINOR.PATCH". Any thread. */
ZELK_API const char* ZelkGetVersion(void);

/* Last-error text of the library: at most 255 characters, one text for the whole process (the
   last call that set it wins), which any thread may set and read. ZelkGetError returns a copy
   that belongs to the calling thread and stays valid until that thread calls it again. */
ZELK_API const char* ZelkGetError(void);
ZELK_API void ZelkSetError(const char* text);

/* The decoded picture. */
#define ZELK_PLANE_Y 0u
#define ZELK_PLANE_U 1u
#define ZELK_PLANE_V 2u
#define ZELK_PLANE_ALPHA 3u

/* One plane of the current picture at the stored size, before any scaling mode: the luma and
   alpha planes are the file's width x height, the chroma planes half of each, rounded up. */
typedef struct ZelkPlane {
  const uint8_t* pixels; /* null when the plane is not decoded */
  uint32_t pitch;        /* bytes from one row to the next */
  uint32_t width;
  uint32_t height;
} ZelkPlane;

/* Fills *plane with plane ZELK_PLANE_* of the current picture (the one that the last
   ZelkDecodeFrameWait finished) and returns 1. Returns 0 with null pixels but the plane's size
   when the movie does not decode that plane: the chroma of a grey movie (every sample is then
   128) or alpha without ZELK_OPEN_ALPHA. The pixels stay valid and unchanged until the next
   ZelkDecodeFrameWait, also while the next frame decodes (it decodes into the other picture set),
   except in a one-frame movie, whose single set a decode overwrites. Call from the thread that
   drives the movie. */
ZELK_API int ZelkGetPlane(HZELK movie, uint32_t plane, ZelkPlane* out);

/* Percentage of the picture's 16 x 16 areas that the decode of the current picture changed,
   0 to 100; 100 after the first frame or a jump. Call from the thread that drives the movie. */
ZELK_API uint32_t ZelkGetChangedPercent(HZELK movie);

/* Sound tracks of an open movie. */
#define ZELK_NOT_PLAYING 0xFFFFFFFFu

typedef struct ZelkTrackInfo {
  uint32_t id;
  uint32_t rate;     /* samples per second */
  uint32_t channels; /* 1 or 2 */
  uint32_t bits;     /* 8 or 16 as stored; the library always decodes to 16-bit PCM */
  uint32_t playable; /* 1 when the track holds sound that the library decodes */
  uint32_t playing;  /* position in playing order (ZelkSoundSink's track), or ZELK_NOT_PLAYING */
} ZelkTrackInfo;

/* Tracks in the file's track table, and tracks that this open plays. */
ZELK_API uint32_t ZelkGetTrackCount(HZELK movie);
ZELK_API uint32_t ZelkGetPlayingTrackCount(HZELK movie);
/* Track `index` of the file's table (from 0): 1, or 0 past the last. Any thread, while the
   movie is open. */
ZELK_API int ZelkGetTrackInfo(HZELK movie, uint32_t index, ZelkTrackInfo* info);
/* The same for playing track `playing` (from 0, in playing order). */
ZELK_API int ZelkGetPlayingTrackInfo(HZELK movie, uint32_t playing, ZelkTrackInfo* info);

/* Movie file inspection: the checks that ZelkOpenMovie makes and the layout of a movie file, on
   bytes that the caller read itself, for tools that describe or validate files without decoding
   them. Nothing here reads outside the buffers it is given. Any thread. */
#define ZELK_HEADER_BYTES 44u

/* The highest frame rate, in whole frames per second (rounded), that ZelkOpenMovie accepts: the
   movie keeps per-frame figures over a second of playback. */
#define ZELK_MAX_WHOLE_FPS 153391689u

/* Header flag bits (the flags field). */
#define ZELK_MOVIE_GREY 0x00020000u
#define ZELK_MOVIE_ALPHA 0x00100000u
#define ZELK_MOVIE_SCALE_MASK 0x70000000u
#define ZELK_MOVIE_SCALE_SHIFT 28

typedef struct ZelkFileHeader {
  char version;       /* the letter after "ZLK" */
  uint32_t sizeField; /* the file's length less 8 */
  uint32_t frameCount;
  uint32_t largestFrameSize;
  uint32_t indexCount; /* index slots; frameCount of them are used */
  uint32_t width;      /* stored picture size */
  uint32_t height;
  uint32_t frameRate; /* frameRate / frameRateDiv frames per second */
  uint32_t frameRateDiv;
  uint32_t flags; /* ZELK_MOVIE_* bits */
  uint32_t trackCount;
} ZelkFileHeader;

/* Checks the first `available` bytes of a file as the open does (fewer than ZELK_HEADER_BYTES is
   a read error) and fills *header from them. Null when they pass, else the open's message. */
ZELK_API const char* ZelkInspectHeader(const void* bytes, size_t available, ZelkFileHeader* header);
/* Bytes of the track table and the frame index, which follow the header. */
ZELK_API uint64_t ZelkInspectTableBytes(const ZelkFileHeader* header);

/* The tables of a file whose header passed, located in the caller's bytes. */
typedef struct ZelkFileTables {
  const uint8_t* bufferHints; /* the track table's three columns of little-endian words */
  const uint8_t* formats;
  const uint8_t* ids;
  const uint8_t* index; /* indexCount + 1 little-endian entries */
  uint32_t trackCount;
  uint32_t frameCount;
  uint32_t wholeFramesPerSecond; /* the frame rate rounded to whole frames, at least 1 */
  /* The busiest run of wholeFramesPerSecond frames: its bytes and its first frame (from 0). A
     shorter movie gets its bytes scaled to that many frames. */
  uint32_t peakSecondBytes;
  uint32_t peakSecondFrame;
  uint32_t allKeyFrames;
} ZelkFileTables;

/* Checks the `available` bytes that follow the header as the open does (fewer than
   ZelkInspectTableBytes is a read error) and locates the tables in them. Null when they pass,
   else the open's message. The tables point into `bytes`. */
ZELK_API const char* ZelkInspectTables(const ZelkFileHeader* header, const void* bytes,
                                       size_t available, ZelkFileTables* tables);

typedef struct ZelkFileTrack {
  uint32_t bufferHint;
  uint32_t format; /* the stored format word */
  uint32_t id;
  uint32_t rate;
  uint32_t channels;
  uint32_t bits;
  uint32_t playable;
  uint32_t variant; /* the transform variant of a playable track, 0 or 1 */
} ZelkFileTrack;
/* Track `index` of the table (from 0): 1, or 0 past the last. */
ZELK_API int ZelkInspectTrack(const ZelkFileTables* tables, uint32_t index, ZelkFileTrack* track);

typedef struct ZelkFrameSpan {
  uint32_t offset; /* of the frame's packet, from the file's first byte */
  uint32_t size;
  uint32_t key; /* 1 for a key frame */
} ZelkFrameSpan;
/* Frame `index` (from 0): 1, or 0 past the last. */
ZELK_API int ZelkInspectFrame(const ZelkFileTables* tables, uint32_t index, ZelkFrameSpan* span);

/* How a scaling mode (0 to 7) enlarges the displayed picture. */
typedef struct ZelkScaling {
  uint32_t widthFactor;
  uint32_t heightFactor;
  uint32_t interlaced;
} ZelkScaling;
ZELK_API void ZelkInspectScaling(uint32_t mode, ZelkScaling* scaling);

/* The pieces of one frame packet, whose lengths may be damaged. */
#define ZELK_PART_ABSENT 0u  /* the movie's layout has no such section */
#define ZELK_PART_WHOLE 1u   /* lies wholly inside the packet */
#define ZELK_PART_CLAMPED 2u /* its length points outside the packet: cut to what lies inside */
#define ZELK_PART_MISSING 3u /* its start or its length word lies outside the packet */

typedef struct ZelkPacketPart {
  const uint8_t* data; /* first byte after the length word */
  uint32_t size;       /* bytes at data inside the packet */
  uint32_t stored;     /* the length word as stored; 0 where the section has none */
  uint32_t state;      /* ZELK_PART_* */
} ZelkPacketPart;

typedef struct ZelkPacketLayout {
  /* Tracks whose length word lay inside the packet. Fewer than the file's tracks, or an
     overrun, means the audio walk left the packet and there is no video part. */
  uint32_t audioParts;
  uint32_t audioOverrun;
  const uint8_t* video; /* start of the video part, or null */
  uint32_t videoBytes;
  ZelkPacketPart alpha; /* only in movies whose frames carry alpha */
  /* Version 'i' stores a luma length; in older versions luma and chroma are one run to the
     packet end (luma) and chroma is ZELK_PART_ABSENT. */
  ZelkPacketPart luma;
  ZelkPacketPart chroma;
} ZelkPacketLayout;

/* Finds the pieces of a frame packet of `size` bytes from a file with this header. The first
   `audioRoom` tracks' parts go to audio (which may be null when audioRoom is 0). */
ZELK_API void ZelkInspectPacket(const ZelkFileHeader* header, const void* packet, uint32_t size,
                                ZelkPacketPart* audio, uint32_t audioRoom,
                                ZelkPacketLayout* layout);

#ifdef __cplusplus
}
#endif

/* The names without the prefix, for callers that define ZELK_SHORT_NAMES before including this
   header. */
#ifdef ZELK_SHORT_NAMES
typedef ZelkIoProvider IoProvider;
typedef ZelkAudioTrack AudioTrack;
typedef ZelkRealtimeStats RealtimeStats;
typedef ZelkPlaybackSummary PlaybackSummary;
typedef ZelkPixelFormat PixelFormat;
#define Pal332 ZELK_PAL332
#define Rgb24 ZELK_RGB24
#define Bgr24 ZELK_BGR24
#define Xrgb32 ZELK_XRGB32
#define Xbgr32 ZELK_XBGR32
#define Argb32 ZELK_ARGB32
#define Abgr32 ZELK_ABGR32
#define Argb4444 ZELK_ARGB4444
#define Argb1555 ZELK_ARGB1555
#define Xrgb1555 ZELK_XRGB1555
#define Rgb565 ZELK_RGB565
#define Rgb655 ZELK_RGB655
#define Rgb664 ZELK_RGB664
#define YUY2 ZELK_YUY2
#define UYVY ZELK_UYVY
#define YV12 ZELK_YV12
#define BufferDirect ZELK_BUFFER_DIRECT
#define BufferStretched ZELK_BUFFER_STRETCHED
#define ConvertFormatMask ZELK_CONVERT_FORMAT_MASK
#define ConvertShowAlpha ZELK_CONVERT_SHOW_ALPHA
#define ConvertSwapChroma ZELK_CONVERT_SWAP_CHROMA
#define ConvertGrey ZELK_CONVERT_GREY
#define ConvertNeverSkip ZELK_CONVERT_NEVER_SKIP
#define ConvertScaleMask ZELK_CONVERT_SCALE_MASK
#define ConvertScaleShift ZELK_CONVERT_SCALE_SHIFT
#define ConvertAll ZELK_CONVERT_ALL
#define ConvertMovieFlagsMask ZELK_CONVERT_MOVIE_FLAGS_MASK
#endif

#endif /* ZELK_ZELK_H */
