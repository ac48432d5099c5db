// The element layer dialog through the scripted user.
