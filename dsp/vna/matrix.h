// Small complex matrices of the network-analyzer correction: row-major
// elements behind a reference-counted storage block.  Released blocks are
// kept in a process-wide pool of four for reuse by the next matrix of the
// same shape; when the last live block is released the pool is emptied.
// Not thread safe (the correction functions run one at a time).
#ifndef DSP_VNA_MATRIX_H
#define DSP_VNA_MATRIX_H

#include <cstdint>

#include "dsp/core/complex.h"

namespace dsp {
namespace vna {

struct MatrixBlock;

// A handle; empty (block == nullptr) until created.  Handles are plain
// values: share() and release() manage the count.
struct Matrix {
    MatrixBlock *block = nullptr;
};

// Gives m storage for rows x cols elements: a pooled block of that shape
// (old contents kept) or a new zero-filled one.  False when no storage can
// be had; m is then empty.  m must be empty on entry.
bool matrix_create(Matrix &m, uint32_t rows, uint32_t cols);
void matrix_release(Matrix &m);
// Another handle on the same storage.
Matrix matrix_share(const Matrix &m);

uint32_t matrix_rows(const Matrix &m);
uint32_t matrix_cols(const Matrix &m);
const Cx *matrix_elements(const Matrix &m);
// Writable elements; storage shared with another handle is copied first.
// nullptr when that copy finds no storage.
Cx *matrix_writable(Matrix &m);
// Element write (r, c); false when the copy on write finds no storage.
bool matrix_set(Matrix &m, uint32_t r, uint32_t c, Cx v);

// out = a x b, written into out (which must have a.rows x b.cols elements
// and is made unshared).  False on a shape mismatch or missing storage.
bool matrix_product(const Matrix &a, const Matrix &b, Matrix &out);
// In-place Gauss-Jordan inversion with partial pivoting by modulus.  True
// on success; false for a singular matrix (no pivot of modulus at least
// kPivotThreshold, or NaN), which is then left partly transformed, or when
// storage is missing.
constexpr double kPivotThreshold = 2.220446049250313e-12;
bool matrix_invert(Matrix &m);

// Blocks in use by live handles, and blocks kept in the pool (for tests).
int64_t matrix_live_blocks();
int matrix_pooled_blocks();

}  // namespace vna
}  // namespace dsp

#endif
