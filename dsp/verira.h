/*
 * verira - vector signal processing over one plain record, dsp_vec.
 *
 * C interface, usable from C99 and C++.  Every function returns a signed
 * 32-bit status: 0 is success, a negative value is failure (-1 from the
 * library itself; a negative code from a called operation is passed back
 * unchanged, so test for < 0).  The few functions that return a count or a
 * flag as data say so in their doc block.
 *
 * Null pointers and missing samples, for every function: a null record (or
 * a null array the call needs) gives -1 - or, for the few functions without
 * a status, their documented neutral result - and touches nothing.  A record
 * whose data is null while points > 0 (what a failed growth leaves: data
 * null, capacity 0, points kept) has no samples to read: every call that
 * reads a record's samples refuses it the same way.  Calls that only size or
 * fill a record (dsp_alloc, dsp_realloc, dspi_zero, the dspc_ generators,
 * the readers, and every output record) take it, as they take a fresh record
 * whose shape the caller has set.  dsp_init and dsp_destroy of null do
 * nothing and return 0.
 *
 * Forward FFTs and DFTs carry the factor 1/N and the kernel e^(-j2pi nk/N);
 * inverses are unscaled; bins are in natural order; a transform replaces
 * delta by 1/(N * delta).
 *
 * The library keeps process-wide scratch state and is not re-entrant: call
 * it from one thread at a time.
 *
 * This header gathers the family headers under dsp/verira/; include only
 * this one.
 */
#ifndef VERIRA_H
#define VERIRA_H

#include "verira/base.h"
#include "verira/core.h"
#include "verira/elementwise.h"
#include "verira/file.h"
#include "verira/filter.h"
#include "verira/pipeline.h"
#include "verira/resample.h"
#include "verira/stats.h"
#include "verira/transform.h"
#include "verira/utility.h"
#include "verira/vfp.h"
#include "verira/vna.h"
#include "verira/window.h"

#endif
