// A directive planned from the start-up settings, as the engine sets it up:
// diagnostic parameters 7, 8 and 9 at 1.0 (signal lock follows its flag).
#ifndef TESTS_ENGINE_PIPELINE_PLAN_FIXTURE_H
#define TESTS_ENGINE_PIPELINE_PLAN_FIXTURE_H

#include <gtest/gtest.h>

#include "engine/pipeline/fft_directive.h"

class PlanTest : public ::testing::Test {
  protected:
    explicit PlanTest(int32_t maxSamples = 100000) : d(maxSamples) {
        for (int i : {7, 8, 9}) d.setMiscParm(i, 1.0);
        cfg.applyStartupValues();
    }
    void plan() { d.plan(cfg); }

    corvane::FFTDirective d;
    corvane::SeqMoConfig cfg;
};

#endif
