# The medium body carried by a large carrier; put_down ends lying on the floor.
pick_up 1.6 0
carry 1.0 0
put_down 1.2 0
