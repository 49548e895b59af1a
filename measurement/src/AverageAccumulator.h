// The running sums of one averaging period (an hour or a day).
#pragma once

#include <cmath>
#include <limits>

class Buff;

// Weighted sum, weight sum, plain sum and count of a period. A NaN weight sum or count means
// nothing has been accumulated into it yet; the first value replaces the NaN. A NaN weighted sum
// (with a NaN weight sum) in a period with values means that a value was taken while the flow
// was unknown: the period is unweighted to its end, its mean the arithmetic mean of all its
// values. The sums stay finite otherwise and the weights not negative, so both means lie within
// the range of the counted values.
struct AverageAccumulator {
    static constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

    // What became of a value offered to the period.
    enum class Added {
        kWeighted,    // counted with its weight (0.0 included)
        kUnweighted,  // counted, and the period is unweighted: the flow was unknown now or before
                      // in the period, or the weight could not weigh (too small to weigh, its
                      // product with a non-zero value would underflow, or the weighted sums would
                      // overflow)
        kNotCounted   // not a finite number, or it would overflow the plain sum
    };

    double weightedSum = 0.0;
    double weightSum = kEmpty;
    double plainSum = 0.0;
    double count = kEmpty;

    // Back to an empty period.
    void clear() { *this = AverageAccumulator(); }
    // Drops the flow weighting of the period; plain sums and counts go on.
    void clearWeighting() {
        weightedSum = 0.0;
        weightSum = kEmpty;
    }
    // Adds one value taken at a known flow `weight`, not negative (0.0 while no gas passes: the
    // value weighs nothing). A period of zero weights gives the arithmetic mean.
    Added add(double value, double weight) {
        if (!countPlain(value)) {
            return Added::kNotCounted;
        }
        if (hasUnknownFlow()) {
            return Added::kUnweighted;
        }
        const double weightsSoFar = std::isnan(weightSum) ? 0.0 : weightSum;
        const double product = value * weight;
        const double newWeightedSum = weightedSum + product;
        const double newWeightSum = weightsSoFar + weight;
        const bool weighable = weight == 0.0 || (weight > 0.0 && std::isnormal(weight) &&
                                                 (value == 0.0 || std::isnormal(product)));
        if (!weighable || !std::isfinite(newWeightedSum) || !std::isfinite(newWeightSum)) {
            markUnknownFlow();
            return Added::kUnweighted;
        }
        weightedSum = newWeightedSum;
        weightSum = newWeightSum;
        return Added::kWeighted;
    }
    // Adds one value taken while the flow was unknown: it counts, and the period is unweighted
    // from now to its end.
    Added addAtUnknownFlow(double value) {
        if (!countPlain(value)) {
            return Added::kNotCounted;
        }
        markUnknownFlow();
        return Added::kUnweighted;
    }
    // The mean the period closes with: the flow-weighted mean of the weighed values when any
    // weight was non-zero and no flow was unknown, else the arithmetic mean; 0.0 for a period
    // with no value.
    double mean() const {
        if (!std::isnan(weightSum) && weightSum != 0.0) {
            const double weighted = weightedSum / weightSum;
            if (std::isfinite(weighted)) {
                return weighted;
            }
        }
        return arithmeticMean();
    }
    // The arithmetic mean of every counted value, weighed or not; 0.0 for a period with no
    // value.
    double arithmeticMean() const { return hasValues() ? plainSum / count : 0.0; }
    // True when at least one value has been counted into the period.
    bool hasValues() const { return count > 0.0; }
    // True when the four sums can stand as a saved period: a NaN count (no value yet) always
    // can; otherwise the plain sum is finite, the count is a finite whole number not below 0,
    // and the weighted sum is finite with a weight sum NaN (no weighting yet) or a finite number
    // not below 0, or both are NaN (a flow was unknown). Negative sums can be legitimate (dew
    // points below zero).
    bool isRestorable() const {
        if (std::isnan(count)) {
            return true;
        }
        const bool weightsFit =
            std::isnan(weightSum) || (std::isfinite(weightSum) && weightSum >= 0.0);
        const bool weighting = (std::isfinite(weightedSum) && weightsFit) ||
                               (hasUnknownFlow() && std::isnan(weightSum));
        return weighting && std::isfinite(plainSum) && std::isfinite(count) && count >= 0.0 &&
               count == std::floor(count);
    }
    // A restorable period in the form the cycle expects: a NaN count empties it, a NaN weight
    // sum beside a finite weighted sum empties its weighting.
    void settleRestored() {
        if (std::isnan(count)) {
            clear();
        } else if (std::isnan(weightSum) && !hasUnknownFlow()) {
            clearWeighting();
        }
    }
    // True when a value was taken while the flow was unknown (or could not weigh).
    bool hasUnknownFlow() const { return std::isnan(weightedSum); }
    // True when the period holds values but no value of it weighs: its weights summed to
    // exactly zero, none was weighed (a saved period without weighting), or a flow was unknown.
    bool isUnweighted() const {
        return weightSum == 0.0 || (std::isnan(weightSum) && !std::isnan(count));
    }

  private:
    // Adds the value to the plain sum and the count; false (nothing changed) when it is no
    // finite number or would overflow the plain sum.
    bool countPlain(double value) {
        const double newPlainSum = plainSum + value;
        if (!std::isfinite(newPlainSum)) {
            return false;
        }
        plainSum = newPlainSum;
        count = std::isnan(count) ? 1.0 : count + 1.0;
        return true;
    }
    // The period is unweighted from now to its end.
    void markUnknownFlow() {
        weightedSum = kEmpty;
        weightSum = kEmpty;
    }
};
