# CMake generated Testfile for 
# Source directory: /work/main/platform/acapi
# Build directory: /work/main/build/platform/acapi
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
