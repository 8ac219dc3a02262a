# A large carrier with a medium body over its shoulder:
# <name> <seconds> <flags, hex> <parameter text>
pick_up 1.6 0
carry 1.0 0
put_down 1.2 0
