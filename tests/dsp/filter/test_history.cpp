// The streaming call frame: history sizing and the in-place substitute.
#include <gtest/gtest.h>

#include "dsp/filter/history.h"
#include "support/vec_util.h"

namespace {

TEST(History, FreshRecordIsZeroPaddedWithInputDelta) {
    vt::Vec h;
    ASSERT_EQ(dsp::history_fit(h, 0.25, 0, 4), 0);
    EXPECT_EQ(h->points, 4);
    EXPECT_EQ(h->complex, 0);
    EXPECT_EQ(h->delta, 0.25);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h->data[i], 0.0);
}

// Asking for 2 samples leaves the 3 held untouched, and asking for 5 appends two zeros behind
// them.
TEST(History, NeverShortenedAndKeepsValuesAtStart) {
    vt::Vec h;
    vt::set_real(h, {1, 2, 3});
    ASSERT_EQ(dsp::history_fit(h, 1.0, 0, 2), 0);
    EXPECT_EQ(vt::real_of(h), (std::vector<double>{1, 2, 3}));
    ASSERT_EQ(dsp::history_fit(h, 1.0, 0, 5), 0);
    EXPECT_EQ(vt::real_of(h), (std::vector<double>{1, 2, 3, 0, 0}));
}

TEST(History, RealAndComplexConversion) {
    vt::Vec h;
    vt::set_real(h, {1, 2});
    ASSERT_EQ(dsp::history_fit(h, 1.0, 1, 3), 0);
    EXPECT_EQ(h->complex, 1);
    EXPECT_EQ(vt::cplx_of(h), (std::vector<std::complex<double>>{{1, 0}, {2, 0}, {0, 0}}));
    // Complex samples are interleaved, so data[1] is the imaginary part of sample 0. Going back to
    // real drops this 7 and keeps the real parts 1, 2, 0.
    h->data[1] = 7.0;
    ASSERT_EQ(dsp::history_fit(h, 1.0, 0, 3), 0);
    EXPECT_EQ(h->complex, 0);
    EXPECT_EQ(vt::real_of(h), (std::vector<double>{1, 2, 0}));
}

// A null record counts as success, so a filter can be called without a history.
TEST(History, NullRecordIsLeftAlone) { EXPECT_EQ(dsp::history_fit(nullptr, 1.0, 1, 8), 0); }

TEST(StreamOut, SeparateOutputIsWrittenDirectly) {
    vt::Vec in, out;
    vt::set_real(in, {1, 2, 3});
    dsp::StreamOut so;
    // The list of inputs may hold null entries. Size, kind and delta are already set on the output
    // here, before the end call.
    ASSERT_EQ(dsp::stream_out_begin(&so, out, {in.get(), nullptr}, 3, 1, 0.5), 0);
    EXPECT_EQ(so.dst, out.get());
    EXPECT_EQ(out->points, 3);
    EXPECT_EQ(out->complex, 1);
    EXPECT_EQ(out->delta, 0.5);
    EXPECT_EQ(dsp::stream_out_end(&so), 0);
}

TEST(StreamOut, SharedStorageGoesThroughSubstitute) {
    vt::Vec in;
    vt::set_real(in, {1, 2, 3});
    dsp_vec alias = in.v;  // another record over the same storage
    // Zero capacity marks the storage as not owned, so only in may free it.
    alias.capacity = 0;
    dsp::StreamOut so;
    // The overlap is found through the shared data, since alias is a different record from in.
    ASSERT_EQ(dsp::stream_out_begin(&so, in, {&alias}, 2, 0, 2.0), 0);
    ASSERT_NE(so.dst, in.get());
    EXPECT_EQ(in->points, 3);  // untouched until the end
    so.dst->data[0] = 9;
    so.dst->data[1] = 8;
    // A nested call while the substitute is busy gets its own temporary.
    dsp::StreamOut inner;
    ASSERT_EQ(dsp::stream_out_begin(&inner, in, {in.get()}, 1, 0, 1.0), 0);
    EXPECT_NE(inner.dst, so.dst);
    // A negative status is handed back and the inner result is dropped, so in still has its 3
    // points.
    EXPECT_EQ(dsp::stream_out_end(&inner, -1), -1);
    EXPECT_EQ(in->points, 3);
    // Only this successful end gives in the new values, length and delta.
    ASSERT_EQ(dsp::stream_out_end(&so), 0);
    EXPECT_EQ(vt::real_of(in), (std::vector<double>{9, 8}));
    EXPECT_EQ(in->delta, 2.0);
    EXPECT_EQ(dsp_free_internal(), 0);
}

TEST(CascadeHistory, PersistsUntilFreeInternal) {
    dsp_vec *h = dsp::cascade_history();
    ASSERT_EQ(dsp::history_fit(h, 1.0, 0, 12), 0);
    h->data[0] = 5.0;
    EXPECT_EQ(dsp::cascade_history()->data[0], 5.0);
    EXPECT_EQ(dsp_free_internal(), 0);
    // The record is fetched again after the release rather than read through h.
    EXPECT_EQ(dsp::cascade_history()->points, 0);
}

}  // namespace
