// A log of quivelan-live (CSV) as an SVG chart: a strip for each value, its own scale
// and unit, the time along the bottom; readable in a browser and on paper.
#pragma once

#include <string>

// False with `problem` said when `csv` is no such log.
bool PlotLog(const std::string& csv, std::string& svg, std::string& problem);
