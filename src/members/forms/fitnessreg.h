#pragma once
// Registers the fitness windows (exercises, measures, routines, trainings) and their menu entries.

namespace members {

void registerFitness();

} // namespace members
