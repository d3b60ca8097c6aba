/* verira: vector files (binary and text) and a one-line display form. */
#ifndef VERIRA_FILE_H
#define VERIRA_FILE_H

#include <stdio.h>

#include "base.h"

DSP_BEGIN_DECLS

/*
 * A file holds any number of vectors one after another.
 *
 * Binary form (written in the writer's byte order): magic 0xEB0330BE, type
 * word 0x00000408 (low byte: 8-byte values), points and complex flag as
 * signed 32-bit, delta as a 64-bit float, then the values (re, im
 * interleaved).  The reader also takes the headers without a type word,
 * magic 0xEB0110BE (8-byte values) and 0xEB0220BE (4-byte values, delta
 * too), each of the three in either byte order.
 *
 * Text form: the banner "#DSP ASCII data from libdsp package", the lines
 * "#DSP points = N", "#DSP complex = 0|1", "#DSP type = 8" and
 * "#DSP delta = D", then one line per sample ("re" or "re im").  Numbers are
 * written with 16 significant digits, or 17 where 16 would not read back to
 * the same double, independent of the locale.  Reading accepts keys anywhere
 * (a space in a key matches any run of white space), other '#' lines as
 * comments, headerless columns of numbers, and 0x... (or -0x...) as a
 * hexadecimal integer taken as a signed 32-bit value.  inf, infinity and
 * nan (any case) and the instrument runtime's 1.#INF, 1.#IND, 1.#QNAN and
 * 1.#SNAN read as infinity and NaN; a decimal beyond the double range reads
 * as infinity or 0 by its magnitude.  Hexadecimal floats are not numbers.
 *
 * Display form, one line: "[points/delta]", then the first 32 samples each
 * after a blank ("re,im" for complex), " ..." when there are more, and a
 * line feed; a number x is written "%.0f" when 9999 <= |x| <= 999999999,
 * else "%.4g".
 */

/* Opens a file; "-" is the standard input (mode "r...") or output
 * ("w...").  Null on failure or null arguments. */
DSP_API FILE *dspf_fopen(const char *name, const char *mode);
/* Closes a stream opened by dspf_fopen: 0 for the standard streams (never
 * closed), else the result of fclose; -1 for null. */
DSP_API int32_t dspf_fclose(FILE *f);
/* Reads the next vector into v (binary or text, told by its first byte
 * after white space).  Returns 1 when a vector was read, 0 at the end of
 * the stream (nothing but white space and comment lines left; v has 0
 * points), -1 on a format or read error, an allocation
 * failure or a count beyond the signed 32-bit range.  After -1, v holds the
 * complete samples read so far and its storage stays owned by it.  Storage
 * grows with the values that actually arrive, whatever a header declares.
 * A text vector ends with its last declared value (key lines after it
 * belong to the next vector), at the banner of the next vector, or at the
 * end of the stream. */
DSP_API int32_t dspf_fread(dsp_vec *v, FILE *f);
/* Writes v.  options & 0xFF (DSP_FILE_FORM_MASK): 0 DSP_FILE_BINARY,
 * 1 DSP_FILE_TEXT, 2 DSP_FILE_DISPLAY (else -1); 0x100 DSP_FILE_NO_HEADER
 * omits the header (binary header, text lines 1-5, or the bracket); 0x200
 * DSP_FILE_NO_SAMPLES omits the samples (for display also the line feed).
 * 0, or -1 on a write error. */
DSP_API int32_t dspf_fwrite2(const dsp_vec *v, FILE *f, int32_t options);
/* clang-format off */
#define DSP_FILE_BINARY      0x000
#define DSP_FILE_TEXT        0x001
#define DSP_FILE_DISPLAY     0x002
#define DSP_FILE_FORM_MASK   0x0FF
#define DSP_FILE_NO_HEADER   0x100
#define DSP_FILE_NO_SAMPLES  0x200
/* clang-format on */
/* dspf_fwrite2(v, f, 0): binary. */
DSP_API int32_t dspf_fwrite(const dsp_vec *v, FILE *f);
/* dspf_fwrite2(v, f, 1): text. */
DSP_API int32_t dspf_fwrite_ascii(const dsp_vec *v, FILE *f);

DSP_END_DECLS

#endif
