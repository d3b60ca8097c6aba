// The call frame shared by the streaming operations of the filter family
// (FIR filtering, decimation, the recursive cascade, kernel-table
// resampling): the stream's history record and the output record.
//
// How a streaming operation uses it:
//
//   // 1. size the caller's history record (may be null) to the length the
//   //    operation needs; its complex flag follows the input
//   if (dsp::history_fit(hist, in->delta, in->complex, len) < 0) return -1;
//   // 2. shape and grow the output; when it shares storage with an operand
//   //    the result goes to a library substitute, copied back at the end
//   dsp::StreamOut so;
//   if (dsp::stream_out_begin(&so, out, {in, filter, hist}, n, cplx, delta) < 0)
//       return -1;
//   ... read in/filter/hist, write so.dst (its data, points, complex) ...
//   return dsp::stream_out_end(&so);   // on every exit path after begin
//
// stream_out_end must run on failure paths too: it releases a temporary
// substitute when the shared one was busy (nested streaming calls).
#ifndef DSP_FILTER_HISTORY_H
#define DSP_FILTER_HISTORY_H

#include <initializer_list>

#include "dsp/core/internal.h"

namespace dsp {

// A history argument the null rule accepts: none, or one whose samples are
// there to read.
inline bool history_ok(const dsp_vec *hist) { return hist == nullptr || readable(hist); }

// Sizes a stream's history record: delta becomes `delta` (the input's), the
// complex flag becomes `complex_flag` (real to complex gives x + 0i, complex
// to real keeps the real parts), and the record is zero-padded to `len`
// points when shorter.  It is never shortened: an operation reads and writes
// the first `len` values and leaves the rest as they are.  A null record is
// left alone.  0 or -1 (a record without its samples, untouched, or an
// allocation failure, the record then maybe partly sized).
int32_t history_fit(dsp_vec *hist, double delta, int32_t complex_flag, int32_t len);

// The output of one streaming call.
struct StreamOut {
    dsp_vec *out;  // the caller's output record
    dsp_vec *dst;  // where the operation writes: out, or a substitute
    dsp_vec temp;  // substitute used when the shared one is already busy
    bool shared;   // dst is the library's shared substitute
};

// Sets dst's points, complex flag (0/1) and delta and grows it (contents
// discarded).  dst is `out` unless out shares storage with one of the
// operands (null entries are skipped); then it is a library scratch record,
// and out is only written by stream_out_end.  `forward` names an input that
// the operation reads strictly ahead of its writes (output sample k written
// after input samples >= k are read): out may share its storage and is then
// written directly, as long as out already holds the result's need (growing
// could release or replace the block being read).  0 or -1; call
// stream_out_end in either case.
int32_t stream_out_begin(StreamOut *s, dsp_vec *out, std::initializer_list<const dsp_vec *> operands, int32_t points,
                         int32_t complex_flag, double delta, const dsp_vec *forward = nullptr);

// Copies a substitute into the caller's output (dsp_copy) and frees it for
// the next call; with no substitute does nothing.  Returns 0 or -1 (the copy
// failed).  Use `status = stream_out_end(&s, status)` on failure paths: it
// releases the substitute without copying and passes the status back.
int32_t stream_out_end(StreamOut *s, int32_t status = 0);

// The default history of the recursive cascade: created empty on first use
// and kept (with its contents) until dsp_free_internal.  Never null.
dsp_vec *cascade_history();

}  // namespace dsp

#endif
