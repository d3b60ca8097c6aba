/*
 * Stores complex matrices in counted blocks and does arithmetic on them. Blocks come from acquire
 * and go back through give_back, which together keep the pool and the live count that decides when
 * it is emptied. Code that writes elements gets them from matrix_writable, so a write through one
 * handle does not show through another. The pointer it returns holds until the handle is released
 * or has to be unshared again.
 */
#include "dsp/vna/matrix.h"

#include <cstddef>
#include <cstring>

#include "dsp/core/internal.h"

namespace dsp {
namespace vna {

// rows and cols stay fixed for the life of a block, so acquire can match pooled blocks on shape
// alone. refs counts handles and is zero while the block sits in the pool.
struct MatrixBlock {
    int64_t refs;
    uint32_t rows, cols;
    // The elements follow the header in the same allocation.
    Cx *elements() { return reinterpret_cast<Cx *>(this + 1); }
};
static_assert(sizeof(MatrixBlock) % alignof(Cx) == 0, "elements must stay aligned");

namespace {

constexpr int kPoolSize = 4;
// Slots below g_pooled are filled, the most recently released block first; pointers above that are
// stale.
MatrixBlock *g_pool[kPoolSize];
int g_pooled = 0;
int64_t g_live = 0;

// Bytes of a block, or 0 when they do not fit one allocation.  Computed in
// 64 bits so that no shape can wrap around.
std::size_t block_bytes(uint32_t rows, uint32_t cols) {
    const uint64_t n = static_cast<uint64_t>(rows) * cols;
    // Dividing the limit, rather than multiplying n, keeps the test itself from overflowing.
    const uint64_t limit = (static_cast<uint64_t>(SIZE_MAX) - sizeof(MatrixBlock)) / sizeof(Cx);
    if (n > limit) return 0;
    return static_cast<std::size_t>(sizeof(MatrixBlock) + n * sizeof(Cx));
}

void free_pool() {
    for (int i = 0; i < g_pooled; ++i) raw_free(g_pool[i]);
    g_pooled = 0;
}

MatrixBlock *acquire(uint32_t rows, uint32_t cols) {
    for (int i = 0; i < g_pooled; ++i) {
        MatrixBlock *b = g_pool[i];
        if (b->rows == rows && b->cols == cols) {
            for (int j = i; j + 1 < g_pooled; ++j) g_pool[j] = g_pool[j + 1];
            --g_pooled;
            b->refs = 1;
            ++g_live;
            return b;
        }
    }
    const std::size_t bytes = block_bytes(rows, cols);
    if (bytes == 0) return nullptr;
    auto *b = static_cast<MatrixBlock *>(raw_alloc(bytes));
    if (!b) return nullptr;
    std::memset(b, 0, bytes);
    b->refs = 1;
    b->rows = rows;
    b->cols = cols;
    ++g_live;
    return b;
}

void give_back(MatrixBlock *b) {
    if (--b->refs > 0) return;
    --g_live;
    // The last live block goes straight back to the allocator, so the pool only helps while some
    // other block is still held.
    if (g_live == 0) {
        raw_free(b);
        free_pool();
        return;
    }
    // A full pool drops its last entry, the one released longest ago, before the shift frees slot
    // 0.
    if (g_pooled == kPoolSize) raw_free(g_pool[--g_pooled]);
    for (int j = g_pooled; j > 0; --j) g_pool[j] = g_pool[j - 1];
    g_pool[0] = b;
    ++g_pooled;
}

}  // namespace

bool matrix_create(Matrix &m, uint32_t rows, uint32_t cols) {
    m.block = acquire(rows, cols);
    return m.block != nullptr;
}

void matrix_release(Matrix &m) {
    if (m.block) give_back(m.block);
    m.block = nullptr;
}

Matrix matrix_share(const Matrix &m) {
    if (m.block) ++m.block->refs;
    return m;
}

uint32_t matrix_rows(const Matrix &m) { return m.block ? m.block->rows : 0; }
uint32_t matrix_cols(const Matrix &m) { return m.block ? m.block->cols : 0; }
const Cx *matrix_elements(const Matrix &m) { return m.block ? m.block->elements() : nullptr; }

// The copy is obtained before this handle gives up its count on the old block, so on failure m
// still refers to its original elements.
Cx *matrix_writable(Matrix &m) {
    if (!m.block) return nullptr;
    if (m.block->refs > 1) {
        MatrixBlock *copy = acquire(m.block->rows, m.block->cols);
        if (!copy) return nullptr;
        std::memcpy(copy->elements(), m.block->elements(),
                    static_cast<std::size_t>(m.block->rows) * m.block->cols * sizeof(Cx));
        give_back(m.block);
        m.block = copy;
    }
    return m.block->elements();
}

bool matrix_set(Matrix &m, uint32_t r, uint32_t c, Cx v) {
    Cx *e = matrix_writable(m);
    if (!e || r >= m.block->rows || c >= m.block->cols) return false;
    e[static_cast<std::size_t>(r) * m.block->cols + c] = v;
    return true;
}

bool matrix_product(const Matrix &a, const Matrix &b, Matrix &out) {
    if (!a.block || !b.block || !out.block) return false;
    const std::size_t rows = a.block->rows, inner = a.block->cols, cols = b.block->cols;
    if (b.block->rows != inner || out.block->rows != rows || out.block->cols != cols) return false;
    // Output elements are stored while the inputs are still being read, so out must not share a
    // block with either.
    if (out.block == a.block || out.block == b.block) return false;
    Cx *o = matrix_writable(out);
    if (!o) return false;
    const Cx *x = a.block->elements(), *y = b.block->elements();
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < cols; ++j) {
            Cx sum = {0.0, 0.0};
            for (std::size_t t = 0; t < inner; ++t) sum = sum + x[i * inner + t] * y[t * cols + j];
            o[i * cols + j] = sum;
        }
    }
    return true;
}

bool matrix_invert(Matrix &m) {
    if (!m.block || m.block->rows != m.block->cols) return false;
    const std::size_t n = m.block->rows;
    Cx *a = matrix_writable(m);
    if (!a) return false;
    // The permutation record: row k came from row perm[k].
    uint32_t small[16];
    uint32_t *perm = small;
    if (n > 16) {
        perm = static_cast<uint32_t *>(raw_alloc(n * sizeof(uint32_t)));
        if (!perm) return false;
    }
    for (std::size_t k = 0; k < n; ++k) perm[k] = static_cast<uint32_t>(k);
    bool ok = true;
    for (std::size_t k = 0; k < n && ok; ++k) {
        // The largest modulus in the column, the first on ties; NaN never.
        double best = -1.0;
        std::size_t r = n;
        for (std::size_t i = k; i < n; ++i) {
            const double mod = cx_abs(a[i * n + k]);
            if (mod > best) {
                best = mod;
                r = i;
            }
        }
        if (r == n || !(best >= kPivotThreshold)) {
            // Leaves through the end of the function instead of returning, so that a perm from
            // raw_alloc is still freed.
            ok = false;
            break;
        }
        if (r != k) {
            for (std::size_t c = 0; c < n; ++c) {
                const Cx t = a[r * n + c];
                a[r * n + c] = a[k * n + c];
                a[k * n + c] = t;
            }
            const uint32_t t = perm[r];
            perm[r] = perm[k];
            perm[k] = t;
        }
        const Cx q = Cx{1.0, 0.0} / a[k * n + k];
        // The identity's column is built in the pivot's own place, so no second matrix is needed:
        // a pivot of 4 becomes 1, then 1 * 0.25.
        a[k * n + k] = {1.0, 0.0};
        for (std::size_t c = 0; c < n; ++c) a[k * n + c] = a[k * n + c] * q;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == k) continue;
            const Cx t = a[j * n + k];
            // Clearing the entry first makes the update leave 0 - t * q here, which belongs to the
            // inverse.
            a[j * n + k] = {0.0, 0.0};
            for (std::size_t c = 0; c < n; ++c) a[j * n + c] = a[j * n + c] - t * a[k * n + c];
        }
    }
    if (ok) {
        // The row exchanges become column exchanges of the inverse.
        for (std::size_t l = 0; l < n; ++l) {
            // With perm {2, 0, 1}, l = 0 finds j = 1, swaps columns 0 and 1 and leaves {0, 2, 1};
            // l = 1 then swaps columns 1 and 2. Entries before l are already settled, so the
            // search starts at l + 1.
            if (perm[l] == l) continue;
            std::size_t j = l + 1;
            while (j < n && perm[j] != l) ++j;
            if (j == n) break;  // cannot happen for a permutation
            for (std::size_t r = 0; r < n; ++r) {
                const Cx t = a[r * n + l];
                a[r * n + l] = a[r * n + j];
                a[r * n + j] = t;
            }
            perm[j] = perm[l];
            perm[l] = static_cast<uint32_t>(l);
        }
    }
    if (perm != small) raw_free(perm);
    return ok;
}

int64_t matrix_live_blocks() { return g_live; }
int matrix_pooled_blocks() { return g_pooled; }

}  // namespace vna
}  // namespace dsp
