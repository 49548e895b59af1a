// AGA Report No. 10 thermodynamic properties of the flowing state solved by the 1994-structure
// AGA8 DETAIL method (Aga8Detail1994.h): ideal-gas heat capacity from the report's correlation,
// residual heat capacities from the temperature and density derivatives of the DETAIL equation
// (density integral by the 10-point Gauss-Legendre rule), then k = cp/cv, the speed of sound and
// the isentropic exponent. Works on the parameter object only; calculation task only.
#pragma once

#include "Aga8Detail1994.h"

namespace aga8detail1994 {

// (dZ/drho) at constant T (dm3/mol) at the current temperature terms; uses its own reduced
// density values of rho and leaves those of the object unchanged. Stored in data.dZdrho.
double ZDensityDerivative(Aga8Detail1994Data& data, double rho);

// (dZ/dT) and (d2Z/dT2) at constant rho (1/K, 1/K2); need the reduced density values of rho to
// be current (ReducedDensityPowers). Stored in data.dZdT and data.d2ZdT2.
double ZTemperatureDerivative(Aga8Detail1994Data& data, double rho);
double ZSecondTemperatureDerivative(Aga8Detail1994Data& data, double rho);
// Both of them in one pass over the density terms, with the same results.
void TemperatureDerivatives(Aga8Detail1994Data& data, double rho);

// Molar ideal-gas cp0 (J/(mol K)) of the result record's composition at the flowing
// temperature; components whose fraction is not above zero are left out.
double IdealGasHeatCapacity(const Aga8Detail1994Data& data);

// cv and cp (J/(kg K)) of the flowing state into the result record; cp0 is taken again only when
// the flowing temperature or the characterised composition changed. Returns false where the
// 10-point rule does not resolve the density integral of cv: where the cv of the same rule on
// the two halves of the range moves k = cp/cv by more than kAga10QuadratureTolerance (relative;
// the isentropic exponent moves as much, the speed of sound by half of that).
bool Aga10HeatCapacities(Aga8Detail1994Data& data);
// The tolerance is that of the speed of sound, 0.1 % (the uncertainty AGA Report No. 10 gives its
// speed of sound in natural gas), so 2e-3 on k. The halves are formed from a reduced density
// K^3 Df of 1 on: below it the rule resolves cv far better (no gas of the range is found
// unresolved below 1.7).
inline constexpr double kAga10QuadratureTolerance = 2e-3;
inline constexpr double kAga10QuadratureCheckedDensity = 1.0;

}  // namespace aga8detail1994

// The step after a successful solve: ZDensityDerivative at Df, Aga10HeatCapacities, then k, the
// speed of sound and the isentropic exponent into the result record. When one of them is not a
// positive finite number the status becomes kAga8Detail1994NoProperties; where the quadrature
// does not resolve cv, kAga8Detail1994HeatCapacityUnresolved; where the flowing root is no stable
// fluid state (IsAga8FluidState), kAga8Detail1994NoFluidState.
void Aga10FlowingProperties(Aga8Detail1994Data& data);
