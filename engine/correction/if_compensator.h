// IFCompensator: removes the receiver's IF response from every processed
// spectrum.  The host plants the digital IF response (DIF, one curve) and
// the analog IF response of each IF band (AIF, one curve per band slot) as
// gain curves in dB against IF offset.  For a block, the DIF resampled onto
// the spectrum's bins plus the band curve (resampled once onto a coarse grid
// of about 5 kHz and read at the nearest point) form the net correction,
// which is removed from the spectrum in the spectrum's own unit.  Within a
// locked signal's lobe the spectrum is corrected by one value, the net
// correction at the lock's true peak, so the window shape stays intact.
#ifndef CORVANE_CORRECTION_IF_COMPENSATOR_H
#define CORVANE_CORRECTION_IF_COMPENSATOR_H

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/correction/freq_response.h"
#include "engine/correction/siglock.h"
#include "engine/pipeline/conv_chunk.h"
#include "engine/vector/named_object.h"

namespace corvane {

class IFCompensator {
  public:
    // bandCount band slots (at least 1); slot 0 is never used to compensate.
    explicit IFCompensator(int32_t bandCount);
    virtual ~IFCompensator();
    IFCompensator(const IFCompensator &) = delete;
    IFCompensator &operator=(const IFCompensator &) = delete;

    // The host's plantings.  Ignored for count <= 0, id <= 0, null values,
    // or a spacing that is not finite and positive; the DIF also when id is
    // the one planted last.  An AIF band outside 0 .. bandCount - 1 is
    // ignored; its last band is clamped to band .. bandCount - 1.
    void plantDif(int32_t id, const double *values, int32_t count, double spacing);
    void plantAif(int32_t id, int32_t band, int32_t lastBand, const double *values, int32_t count, double spacing);

    // Band slots: claimBand creates slot b's response and correction when
    // missing; claimBandRange(band, last) claims band, empties the slots
    // band + 1 .. last, and claims last + 1 as a stopper (an empty response
    // that ends the downward search of later bands).  Both return the
    // response of the slot claimed first; a slot or band outside
    // 0 .. bandCount - 1 claims nothing and gives null, and last is clamped
    // to band .. bandCount - 1.
    FreqResponseVec *claimBand(int32_t slot);
    FreqResponseVec *claimBandRange(int32_t band, int32_t last);

    // Brings the DIF correction onto the spectrum's grid and the band
    // correction of the band's slot onto its coarse grid; true when both
    // are usable.  *slot receives the band slot used (0: none).
    bool prepareCorrections(const DspVector &spectrum, int32_t band, double *gridScale, int32_t *slot);

    // Corrects the chunk's bins.  False when no correction can be built (no
    // DIF, no planted band slot from band down to 1, no storage, a grid that
    // is not finite or a spacing that is not positive): the bins
    // are untouched and the caller reports it.  A block the band correction
    // does not cover (or a non-finite offset) is left as it is, and that is
    // a success.
    bool compensate(ConvChunk &chunk, int32_t band, bool inverted, double ifOffsetHz);

    // Converts K (dB ratio) to the unit of S and removes it: divides linear
    // spectra, subtracts from dB spectra.
    static void removeCorrection(DspVector &k, DspVector &s);

    int32_t bandCount() const { return bandCount_; }
    const FreqResponseVec &difResponse() const { return difResponse_; }
    const FreqCorrBehavior &difCorrection() const { return difCorrection_; }
    const FreqCorrBehavior &netCorrection() const { return netCorrection_; }
    const FreqResponseVec *bandResponse(int32_t slot) const;
    const FreqCorrBehavior *bandCorrection(int32_t slot) const;

  private:
    NamedObject identity_{"IFCompensator"};
    FreqCorrBehavior netCorrection_;
    FreqResponseVec difResponse_;
    FreqCorrBehavior difCorrection_;
    int32_t difBuiltFrom_ = -1;
    int32_t bandCount_;
    std::vector<std::unique_ptr<FreqResponseVec>> bandResponses_;
    std::vector<std::unique_ptr<FreqCorrBehavior>> bandCorrections_;
    std::vector<int32_t> bandBuiltFrom_;
    SiglockFactory peakReader_;  // for the correction at a lock's true peak
};

}  // namespace corvane

#endif
