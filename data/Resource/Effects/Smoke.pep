ClassName=TSharedParticleParameters
sEffectName=SMOKE
sSFXClass=TSFXGas
sEmitterClass=TGasEmitter
sSoundEffect=
fEmitterPriority=2.0
fVelocityDamping=0.9
fVelocityScale=0.5
