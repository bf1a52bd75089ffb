# Size settings of the shipped programs, included by their toolchain files
# so that everything compiled for them (the libraries too) gets the same.
# The test trees do not include this file.
